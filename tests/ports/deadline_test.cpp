// SPDX-License-Identifier: MIT
// Drivers that never return: every send still ends at its deadline. The system-call seam makes
// a call block the way a driver does (until a signal reaches the thread), which is what the
// deadline's watchdog must bring about.
#include "commands/errors.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Blocks until a signal arrives, as a driver waiting interruptibly for ever does.
int BlockUntilSignal() {
    ppoll(nullptr, 0, nullptr, nullptr);
    errno = EINTR;
    return -1;
}

// A close that waits for a closing time of 30 s, as a USB-serial adapter's does while output is
// pending; it releases the descriptor when a signal ends the wait.
int SleepingClose(int fd) {
    const timespec thirtySeconds{30, 0};
    nanosleep(&thirtySeconds, nullptr);
    RealSysCalls().close(fd);
    errno = EINTR;
    return -1;
}

struct StuckCase {
    std::string name;
    std::string port;
    void (*inject)();
    std::string message; // empty: the send succeeds all the same
    std::chrono::milliseconds deadline;
    // A serial write that fails at its deadline then asks the printer what is wrong.
    std::chrono::milliseconds asking{0};
};

void PrintTo(const StuckCase& c, std::ostream* out) {
    *out << c.name;
}

const StuckCase kStuck[] = {
    {"SerialDrainNeverEnds", "COM1",
     [] {
         sys().ioctl = [](int fd, unsigned long request, void* arg) {
             return request == TCSBRK ? BlockUntilSignal() : RealSysCalls().ioctl(fd, request, arg);
         };
     },
     "WriteFile function failed (win error code: 110)", 1400ms, 1000ms},
    {"SerialWriteBlocks", "COM1",
     [] { sys().write = [](int, const void*, size_t) -> ssize_t { return BlockUntilSignal(); }; },
     "WriteFile function failed (win error code: 110)", 1400ms, 1000ms},
    {"ParallelWriteBlocks", "LPT1",
     [] { sys().write = [](int, const void*, size_t) -> ssize_t { return BlockUntilSignal(); }; },
     "I/O error 110", 300ms, 0ms},
    {"SerialOpenBlocks", "COM1",
     [] { sys().open = [](const char*, int, mode_t) { return BlockUntilSignal(); }; },
     "Unable to open com port (win error code: 110)", 3000ms, 0ms},
    {"ParallelOpenBlocks", "LPT1",
     [] { sys().open = [](const char*, int, mode_t) { return BlockUntilSignal(); }; },
     "I/O error 110", 3000ms, 0ms},
    // A close that waits for its closing time (30 s on USB-serial adapters) is cut short; the
    // bytes had already left, so the send counts as done and the port is released.
    {"SerialCloseSleeps", "COM1", [] { sys().close = SleepingClose; }, "", 3000ms, 0ms},
    {"ParallelCloseSleeps", "LPT1", [] { sys().close = SleepingClose; }, "", 3000ms, 0ms},
};

class StuckDriverTest : public testing::TestWithParam<StuckCase> {};

TEST_P(StuckDriverTest, TheSendEndsAtItsDeadline) {
    const StuckCase& c = GetParam();
    PtyPrinter printer;
    PortRig rig(300ms);
    rig.Use(c.port, printer.SlavePath());
    std::string message;
    const auto start = Clock::now();
    {
        SysCallOverride restore;
        c.inject();
        try {
            rig.actions.CutPaper();
        } catch (const ActionError& error) {
            message = error.Message();
        }
    }
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(message, c.message);
    EXPECT_GE(elapsed, c.deadline - 10ms);
    EXPECT_LT(elapsed, c.deadline + c.asking + 700ms) << "the watchdog came late";
    if (c.message.empty()) {
        EXPECT_EQ(ToHex(printer.Read(4)), "1D 56 42 18");
        EXPECT_EQ(printer.ProgramDescriptors(), 0) << "the port is still held";
    }
    // Once the driver behaves again, so does the next send.
    printer.ReadFor(100ms);
    rig.actions.PrintH();
    EXPECT_EQ(ToHex(printer.Read(6)), "02 03 80 1B 64 06");
}

INSTANTIATE_TEST_SUITE_P(Drivers, StuckDriverTest, testing::ValuesIn(kStuck), ByName());

} // namespace
