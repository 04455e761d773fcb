// SPDX-License-Identifier: MIT
// printer-test: with arguments, the command line runs one action and exits (only Qt Core is
// loaded for it); without, the window program takes over this process.
#include "cli/command_line.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The window program: beside this one in a build tree, in libexec once installed.
fs::path WindowProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    for (const fs::path& candidate : {self.parent_path() / "printer-test-window",
                                      self.parent_path() / PRINTER_TEST_WINDOW_FROM_BIN}) {
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        return RunCommandLine(argc, argv);
    }
    const fs::path window = WindowProgram();
    if (!window.empty()) {
        execv(window.c_str(), argv); // same process, same name: the desktop sees printer-test
    }
    std::fprintf(stderr, "printer-test: cannot start the window program %s\n",
                 window.empty() ? "(not found)" : window.c_str());
    return 1;
}
