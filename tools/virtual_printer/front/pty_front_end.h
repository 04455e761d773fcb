// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/front/control_queue.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/printer.h"

// The printer at the far end of a pseudo-terminal, reached through the symbolic link
// options.link. Runs until a stop signal, a broken standard output or --hangup-after; then
// reads and handles everything still queued at the port, writes the receipt in progress and
// removes the link (if it is still this printer's). Controls come from standard input and, if
// given, from a window's queue. Returns the exit status: 0, or 1 if the port or link cannot be
// set up (with a message on standard error) or standard output broke.
int RunPseudoTerminal(const Options& options, Printer& printer, ControlQueue* window = nullptr);
