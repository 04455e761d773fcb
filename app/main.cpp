// SPDX-License-Identifier: MIT
// The command-line program: printer-test with arguments becomes this process, which runs one
// action and exits. It loads Qt Core only, never the GUI libraries.
#include "cli/command_line.h"

int main(int argc, char** argv) {
    return RunCommandLine(argc, argv);
}
