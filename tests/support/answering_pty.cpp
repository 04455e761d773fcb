// SPDX-License-Identifier: MIT
// A printer on a pseudo-terminal that answers status and identity queries, for pictures and
// trials by hand until the virtual printer answers them:
//   answering_pty [ready|paper-out|silent] [SECONDS]
// prints the terminal's path on a line, then answers for SECONDS (default 60) and ends.
#include "tests/support/answering_printer.h"
#include "tests/support/pty_printer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const std::string state = argc > 1 ? argv[1] : "ready";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 60;
    std::map<Bytes, Bytes> replies = HealthyReplies();
    if (state == "paper-out") {
        replies = With(With(With(replies, "10 04 01", "1A"), "10 04 02", "32"), "10 04 04", "72");
    } else if (state == "silent") {
        replies.clear();
    } else if (state != "ready") {
        std::fprintf(stderr, "answering_pty: unknown state %s\n", state.c_str());
        return 2;
    }
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(replies));
    std::printf("%s\n", printer.SlavePath().c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
