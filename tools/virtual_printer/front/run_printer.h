// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/front/control_queue.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/printer.h"

// Runs the printer on its pseudo-terminal or as a network printer, as the options say, with
// controls from standard input and, if given, a window's queue; at the end what it still holds
// is printed at once if it is online (and noted as never printed if it is not). Returns the
// exit status.
int RunPrinter(const Options& options, Printer& printer, ControlQueue* window = nullptr);
