// SPDX-License-Identifier: MIT
// virtual-printer: plays a receipt printer at the far end of a pseudo-terminal or as a network
// printer, so that printer-test can be tried without hardware and what it sent can be seen.
#include "tools/virtual_printer/front/pty_front_end.h"
#include "tools/virtual_printer/front/tcp_front_end.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/output_sinks.h"
#include "tools/virtual_printer/printer.h"
#include "tools/virtual_printer/render/quiet_gui.h"
#include "tools/virtual_printer/stop_signal.h"

#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    const ParseOutcome parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        WriteAll(parsed.toStdout ? STDOUT_FILENO : STDERR_FILENO, parsed.message.data(),
                 parsed.message.size());
        return parsed.status;
    }
    const Options& options = *parsed.options;
    InstallStopHandlers();
    // Standard input is read only in the foreground; should a read still reach a terminal from
    // the background, it fails instead of stopping the printer.
    signal(SIGTTIN, SIG_IGN);
    // Only the previews need fonts, and so a QGuiApplication.
    std::unique_ptr<QGuiApplication> application;
    if (!options.png.empty()) {
        application = MakeQuietGuiApplication(argc, argv);
    }
    LineOutput out(STDOUT_FILENO);
    Printer printer(options, out);
    if (const std::string error = printer.Open(); !error.empty()) {
        const std::string line = "virtual-printer: " + error + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
        return 1;
    }
    const int status =
        options.listen.empty() ? RunPseudoTerminal(options, printer) : RunNetwork(options, printer);
    if (printer.HeldBytes() > 0) {
        printer.Note(std::to_string(printer.HeldBytes()) +
                     " bytes received while offline were never printed");
    }
    if (out.Broken()) {
        const std::string line = std::string("virtual-printer: standard output failed (") +
                                 std::strerror(out.Error()) + "); stopped\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
    return status;
}
