// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/printer.h"

#include <QApplication>

#include <memory>
#include <string>

// The application for --window, on the display the environment names. Returns null, with the
// reason in `error`, when there is no display to show it on.
std::unique_ptr<QApplication> MakeWindowApplication(int& argc, char** argv, std::string* error);

// Runs the printer on a thread of its own (see RunPrinter) and its window on this one, until
// either ends: closing the window stops the printer as a stop signal does, and a printer that
// ends (a stop signal, --hangup-after, a port that cannot be set up) closes the window. The
// printer's I/O never waits for the window. Returns the printer's exit status.
int RunWithWindow(const Options& options, Printer& printer);
