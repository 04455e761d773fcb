// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_model.h"

#include <string>
#include <vector>

// The lines of the self-test page that GS ( A prints: who the printer is, its settings, what
// it holds and its state; `mode` 3 adds a rolling pattern of the characters, as printers
// print one. Each line is at most `columns` characters of printable ASCII.
std::vector<std::string> SelfTestLines(const PrinterModel& model, unsigned mode, int columns);
