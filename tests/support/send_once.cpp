// SPDX-License-Identifier: MIT
// A sender in a process of its own, for tests of what a process leaves behind or dies of:
//   send_once [--as-nobody] [--default-sigpipe] [--linger-ms N] PORT PATH [REPEAT]
// maps PORT (COM1, LPT1, ...) to PATH, cuts the paper REPEAT times (default 1) and prints
// each failure's message on a line of its own; with --linger-ms it waits N ms before it ends. Exit
// status: 0 when every cut went out, 1 when one failed, 2 on bad arguments, 3 when dropping
// privileges failed.
#include "commands/errors.h"
#include "tests/support/port_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool DropToNobody() {
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool asNobody = false;
    int lingerMs = 0;
    for (; arg < argc && std::string(argv[arg]).starts_with("--"); ++arg) {
        const std::string option = argv[arg];
        if (option == "--as-nobody") {
            asNobody = true;
        } else if (option == "--default-sigpipe") {
            signal(SIGPIPE, SIG_DFL);
        } else if (option == "--linger-ms" && arg + 1 < argc) {
            lingerMs = std::atoi(argv[++arg]);
        } else {
            return 2;
        }
    }
    if (argc - arg < 2 || (asNobody && !DropToNobody())) {
        return asNobody ? 3 : 2;
    }
    const int repeat = argc - arg > 2 ? std::atoi(argv[arg + 2]) : 1;
    PortRig rig;
    rig.Use(argv[arg], argv[arg + 1]);
    int status = 0;
    for (int i = 0; i < repeat; ++i) {
        try {
            rig.actions.CutPaper();
        } catch (const ActionError& error) {
            std::printf("%s\n", error.Message().c_str());
            status = 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
    return status;
}
