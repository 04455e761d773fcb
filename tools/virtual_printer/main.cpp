// SPDX-License-Identifier: MIT
// virtual-printer: plays a receipt printer at the far end of a pseudo-terminal or as a network
// printer, so that printer-test can be tried without hardware and what it sent can be seen.
#include "tools/virtual_printer/front/run_printer.h"
#include "tools/virtual_printer/front/window_session.h"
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
    // Drawing needs fonts, and so a QGuiApplication; a window, a QApplication on a display.
    std::unique_ptr<QGuiApplication> application;
    if (options.window) {
        std::string error;
        application = MakeWindowApplication(argc, argv, &error);
        if (!application) {
            const std::string line = "virtual-printer: " + error + "\n";
            WriteAll(STDERR_FILENO, line.data(), line.size());
            return 1;
        }
    } else if (!options.png.empty() || options.speed > 0) {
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
        options.window ? RunWithWindow(options, printer) : RunPrinter(options, printer);
    if (out.Broken()) {
        const std::string line = std::string("virtual-printer: standard output failed (") +
                                 std::strerror(out.Error()) + "); stopped\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
    return status;
}
