// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/front/control_queue.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/printer.h"

// The printer as a network receipt printer: raw TCP on options.listen, one connection at a
// time (others wait in the listen backlog, as with a real printer). A receipt ends at each cut
// and at the end of a connection. Prints "# listening on ADDRESS:PORT" with the port really
// bound. Runs until a stop signal or a broken standard output; then reads what the current
// connection still holds and writes the receipt in progress. Returns the exit status: 0, or 1
// if it cannot listen (with a message on standard error) or standard output broke. Controls
// come from standard input and, if given, from a window's queue.
int RunNetwork(const Options& options, Printer& printer, ControlQueue* window = nullptr);
