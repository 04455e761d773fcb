// SPDX-License-Identifier: MIT
#pragma once

#include "commands/printer_queries.h"
#include "ports/port_target.h"
#include "window/action_runner.h"

// What the window shows for an answer: the status line, the box and, after a speed search
// that found the speed, the text for the baud box.

// Status line "Printer on COM1 (/dev/ttyUSB0, 19200 baud): out of paper"; the box's text is
// "The printer reports: out of paper", beneath it the port and every line of the answer.
ActionOutcome StatusOutcome(const StatusReport& report, const PortTarget& target);

// Status line "COM1 (/dev/ttyUSB0): the printer answers at 19200 baud"; the box says the same
// with the speeds tried and the time taken.
ActionOutcome SpeedSearchOutcome(const SpeedSearch& search, const PortTarget& target);
