// SPDX-License-Identifier: MIT
// A serial port that a failed send left open keeps its line toward the printer, but between
// actions it keeps no other program out: the command line, a terminal or a second window can
// open it. The next send takes it back, or finds it taken and says so.
#include "commands/errors.h"
#include "tests/support/action_cases.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string FailureOf(const std::function<void()>& send) {
    try {
        send();
    } catch (const ActionError& error) {
        return error.Message();
    }
    return "";
}

// A send to COM1 whose write the driver refuses: the port stays open.
void FailASend(PortRig& rig) {
    SysCallOverride restore;
    sys().write = [](int, const void*, size_t) -> ssize_t { return errno = EINVAL, -1; };
    EXPECT_EQ(FailureOf([&] { rig.actions.CutPaper(); }),
              "WriteFile function failed (win error code: 22)");
}

struct IdlePort {
    IdlePort() {
        rig.Use("COM1", printer.SlavePath());
        rig.inputs.baud = "4800";
        FailASend(rig);
    }
    PtyPrinter printer;
    PortRig rig;
};

TEST(SerialIdleTest, AFailedSendLeavesThePortOpenButNotLocked) {
    IdlePort idle;
    EXPECT_TRUE(idle.rig.serialPort.IsOpen()) << "what the port keeps toward the printer changed";
    EXPECT_EQ(idle.printer.ProgramDescriptors(), 1);
    EXPECT_EQ(idle.printer.Settings().speed, 4800);
    EXPECT_TRUE(idle.printer.SlaveIsFree()) << "another program cannot open the port";

    // The next send takes the open port back, holds it while it writes, and closes it.
    idle.rig.actions.PrintH();
    EXPECT_EQ(ToHex(idle.printer.Read(6)), "02 03 80 1B 64 06");
    EXPECT_FALSE(idle.rig.serialPort.IsOpen());
    EXPECT_TRUE(idle.printer.SlaveIsFree());
}

TEST(SerialIdleTest, APortTakenMeanwhileIsBusyForTheNextSend) {
    IdlePort idle;
    const int other = idle.printer.LockSlave();
    EXPECT_EQ(FailureOf([&] { idle.rig.actions.PrintH(); }),
              "Unable to open com port (win error code: 11)");
    EXPECT_FALSE(idle.rig.serialPort.IsOpen());
    EXPECT_EQ(idle.printer.ProgramDescriptors(), 0) << "the port is still held";
    EXPECT_EQ(ToHex(idle.printer.ReadFor(50ms)), "") << "bytes reached a port another has";

    flock(other, LOCK_UN);
    idle.rig.actions.PrintH();
    EXPECT_EQ(ToHex(idle.printer.Read(6)), "02 03 80 1B 64 06");
}

TEST(SerialIdleTest, ANewSpeedBetweenActionsLeavesThePortFree) {
    IdlePort idle;
    ApplyBaudText(idle.rig.serialPort, "9600");
    EXPECT_EQ(idle.printer.Settings().speed, 9600) << "the speed did not reach the open port";
    EXPECT_TRUE(idle.printer.SlaveIsFree());
}

// Another program has the port: a speed typed meanwhile is kept for the next send and never
// handed to the line that program is using.
TEST(SerialIdleTest, ANewSpeedLeavesAPortTakenMeanwhileAlone) {
    IdlePort idle;
    const int other = idle.printer.LockSlave();
    EXPECT_NO_THROW(ApplyBaudText(idle.rig.serialPort, "9600"));
    EXPECT_EQ(idle.printer.Settings().speed, 4800);
    EXPECT_EQ(idle.rig.serialPort.CurrentBaudRate(), BaudRate::b9600);
    EXPECT_FALSE(idle.rig.serialPort.IsOpen());
    flock(other, LOCK_UN);
    idle.rig.inputs.baud = "9600";
    idle.rig.actions.CutPaper();
    EXPECT_EQ(ToHex(idle.printer.Read(4)), "1D 56 42 18");
}

} // namespace
