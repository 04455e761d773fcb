// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/run_printer.h"

#include "tools/virtual_printer/front/pty_front_end.h"
#include "tools/virtual_printer/front/tcp_front_end.h"

int RunPrinter(const Options& options, Printer& printer, ControlQueue* window) {
    // An empty listen option chooses the pseudo-terminal; any address chooses the network.
    const int status = options.listen.empty() ? RunPseudoTerminal(options, printer, window)
                                              : RunNetwork(options, printer, window);
    // Pacing stops before the held bytes are counted, and whatever is still held after that is
    // reported as never printed.
    printer.StopPacing();
    if (printer.HeldBytes() > 0) {
        printer.Note(std::to_string(printer.HeldBytes()) +
                     " bytes received while offline were never printed");
    }
    return status;
}
