// SPDX-License-Identifier: MIT
#include "commands/errors.h"
#include "tests/support/action_cases.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One case for BaudRateFromText: the text as typed and the BaudRate it must give.
struct BaudCase {
    std::string text;
    BaudRate rate;
};

// gtest finds this overload through argument-dependent lookup and prints it in failure messages;
// the brackets keep leading and trailing spaces visible, and the rate is shown as its number.
void PrintTo(const BaudCase& c, std::ostream* out) {
    *out << '[' << c.text << "] -> " << BaudRateValue(c.rate);
}

class BaudRateFromTextTest : public testing::TestWithParam<BaudCase> {};

// The cases show that only a listed name matches, spelled exactly but in any case. Empty text, a
// padded name, an unlisted number such as 1234, and a decimal form such as 19200.0 all fall back
// to b9600.
TEST_P(BaudRateFromTextTest, MatchesWholeNameIgnoringCase) {
    EXPECT_EQ(BaudRateFromText(GetParam().text), GetParam().rate) << "[" << GetParam().text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BaudRateFromTextTest,
    testing::Values(BaudCase{"19200", BaudRate::b19200}, BaudCase{"4800", BaudRate::b4800},
                    BaudCase{"115200", BaudRate::b115200}, BaudCase{"57600", BaudRate::b57600},
                    BaudCase{"110", BaudRate::b110}, BaudCase{"256000", BaudRate::b256000},
                    BaudCase{"Custom", BaudRate::custom}, BaudCase{"cUSTOM", BaudRate::custom},
                    BaudCase{"", BaudRate::b9600}, BaudCase{"9600 ", BaudRate::b9600},
                    BaudCase{" 19200", BaudRate::b9600}, BaudCase{"1234", BaudRate::b9600},
                    BaudCase{"19200.0", BaudRate::b9600}),
    [](const auto& info) { return NameFor(info.param.text); });

class SerialActionTest : public testing::TestWithParam<ActionCase> {};

// For each action case, COM1 is routed to the pseudo-terminal's slave and the case's inputs are
// applied. The action is then called through its member-function pointer. The printer must get
// exactly the case's bytes, nothing more, and the port must be closed afterwards.
TEST_P(SerialActionTest, BytesArriveExactly) {
    const ActionCase& c = GetParam();
    PtyPrinter printer;
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    ApplyInputs(c, rig.inputs);
    (rig.actions.*c.action)();
    // Hex(c.bytes).size() turns the expected hex text into a byte count, so Read waits for exactly
    // that many bytes; comparing as hex text keeps failure output readable.
    EXPECT_EQ(ToHex(printer.Read(Hex(c.bytes).size())), c.bytes);
    // The exact-count read above cannot see extra bytes, so a 50 ms read that must come back empty
    // catches any surplus.
    EXPECT_EQ(ToHex(printer.ReadFor(50ms)), "") << "more than the action's bytes arrived";
    // A send that succeeds does not leave the port open.
    EXPECT_FALSE(rig.serialPort.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Actions, SerialActionTest, testing::ValuesIn(AllActionCases()), ByName());

// A baud text and the line speed the master side of the pseudo-terminal must report once the port
// is open with it.
struct SpeedCase {
    std::string baudText;
    int speed;
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << '[' << c.baudText << "] -> " << c.speed;
}

class LineSettingsTest : public testing::TestWithParam<SpeedCase> {};

// Read back from the master while the port is open, as a printer on the line would see them.
TEST_P(LineSettingsTest, AsTheMasterSeesThem) {
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM2", printer.SlavePath());
    SerialPort port(devices);
    port.SetPort("COM2");
    port.SetBaudRate(BaudRateFromText(GetParam().baudText));
    port.Open();
    // Settings is taken before Close, because only then does it show what the open port applied.
    const LineSettings line = printer.Settings();
    EXPECT_EQ(line.speed, GetParam().speed);
    // Eight data bits, no parity and one stop bit.
    EXPECT_TRUE(line.cs8);
    EXPECT_FALSE(line.parenb);
    EXPECT_FALSE(line.cstopb);
    // Hardware flow control is off, while software flow control runs in both directions. Because
    // ixany is off, only the start character resumes output, not any byte.
    EXPECT_FALSE(line.crtscts);
    EXPECT_TRUE(line.ixon);
    EXPECT_TRUE(line.ixoff);
    EXPECT_FALSE(line.ixany);
    // The receiver is enabled and modem control lines are ignored, so the open does not wait on
    // carrier.
    EXPECT_TRUE(line.cread && line.clocal);
    EXPECT_FALSE(line.opost) << "output would be translated";
    // Input is non-canonical, so reads are not held back waiting for a line end.
    EXPECT_FALSE(line.icanon);
    // The start and stop characters are the ASCII DC1 and DC3 codes used as XON and XOFF.
    EXPECT_EQ(line.vstart, 0x11);
    EXPECT_EQ(line.vstop, 0x13);
    port.Close();
}

// Rejected texts (empty, Custom, a leading space) open the port at 9600. Each listed numeric name
// opens at its own speed, including the uncommon 14400, 56000, 128000 and 256000.
INSTANTIATE_TEST_SUITE_P(BaudTexts, LineSettingsTest,
                         testing::Values(SpeedCase{"19200", 19200}, SpeedCase{"", 9600},
                                         SpeedCase{"Custom", 9600}, SpeedCase{" 19200", 9600},
                                         SpeedCase{"57600", 57600}, SpeedCase{"110", 110},
                                         SpeedCase{"256000", 256000}, SpeedCase{"14400", 14400},
                                         SpeedCase{"56000", 56000}, SpeedCase{"128000", 128000},
                                         SpeedCase{"115200", 115200}),
                         [](const auto& info) { return NameFor(info.param.baudText); });

// Runs send and returns the message of any ActionError it throws, or empty text if it returns
// normally. Any other exception passes out of here and fails the test.
std::string FailureOf(const std::function<void()>& send) {
    try {
        send();
    } catch (const ActionError& error) {
        return error.Message();
    }
    return "";
}

TEST(SerialFaultTest, MissingDevice) {
    PortRig rig;
    // The mapped device path does not exist, so the open itself fails.
    rig.Use("COM3", "/dev/printer-test-no-such-tty");
    EXPECT_EQ(FailureOf([&] { rig.actions.CutPaper(); }),
              "Unable to open com port (win error code: 2)");
    EXPECT_FALSE(rig.serialPort.IsOpen());
}

TEST(SerialFaultTest, BusyPortThenFreed) {
    PtyPrinter printer;
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    // The slave is locked with flock from a second descriptor, so the port's own open finds it
    // taken. The returned descriptor is what gets unlocked below.
    const int locker = printer.LockSlave();
    EXPECT_EQ(FailureOf([&] { rig.actions.CutPaper(); }),
              "Unable to open com port (win error code: 11)");
    EXPECT_FALSE(rig.serialPort.IsOpen());
    // A failed open must not let any byte reach the printer.
    EXPECT_EQ(ToHex(printer.ReadFor(50ms)), "");
    flock(locker, LOCK_UN);
    // The same rig succeeds once the lock is released, so the failed open left nothing behind that
    // blocks the next send.
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(printer.Read(4)), "1D 56 42 18");
}

TEST(SerialFaultTest, PortIsHeldExclusivelyWhileOpen) {
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM1", printer.SlavePath());
    SerialPort port(devices);
    port.Open();
    // While the port is open, no other opener can take the slave.
    EXPECT_FALSE(printer.SlaveIsFree()) << "another program could take the port";
    port.Close();
    EXPECT_TRUE(printer.SlaveIsFree()) << "close did not release the port";
}

// A printer that holds XOFF: the write fails at 1000 ms + 100 ms per byte, the rest is
// discarded at once, the printer is asked what is wrong (within a second; this one does not
// answer), and the port stays open for the next send.
TEST(SerialFaultTest, XoffHeldTimesOutAndDiscardsTheRest) {
    PtyPrinter printer;
    PortRig rig;
    rig.OpenUnderXoff("COM1", printer);
    const auto start = Clock::now();
    EXPECT_EQ(FailureOf([&] { rig.actions.CutPaper(); }),
              "WriteFile function failed (win error code: 110)");
    const auto elapsed = Clock::now() - start;
    // The cut is four bytes, so the write limit is 1000 + 4 × 100 = 1400 ms. The bound sits 10 ms
    // below that to absorb clock granularity.
    EXPECT_GE(elapsed, 1390ms);
    // 1900 ms leaves 500 ms of slack over the 1400 ms write limit, and the added 1000 ms covers
    // the up-to-a-second question.
    EXPECT_LT(elapsed, 1900ms + 1000ms);
    EXPECT_TRUE(rig.serialPort.IsOpen()) << "a failed write leaves the port open";
    // The printer sends XON. Anything still queued would now flow, so the read must show only the
    // two DLE EOT questions, 10 04 02 and 10 04 04.
    printer.Send("\x11");
    EXPECT_EQ(ToHex(printer.ReadFor(100ms)), "10 04 02 10 04 04")
        << "the rest reached the printer after XON, or more than the two questions";

    // The next send to the same port uses the open port and closes it.
    rig.actions.PrintH();
    // PrintH goes through the port left open by the failure, then closes it as any successful send
    // does.
    EXPECT_EQ(ToHex(printer.Read(6)), "02 03 80 1B 64 06");
    EXPECT_FALSE(rig.serialPort.IsOpen());
}

TEST(SerialFaultTest, SendToAnotherPortClosesTheOldOneFirst) {
    PtyPrinter first, second;
    PortRig rig;
    // COM2 is mapped first; Use then makes COM1 the current port.
    rig.devices.Set("COM2", second.SlavePath());
    rig.Use("COM1", first.SlavePath());
    // Opening explicitly keeps the port open across the failure below.
    rig.serialPort.Open();
    // The first printer sends DC3, the XOFF character, so the cut stalls and fails, leaving COM1
    // open as the assertion requires.
    first.Send("\x13");
    EXPECT_NE(FailureOf([&] { rig.actions.CutPaper(); }), "");
    ASSERT_TRUE(rig.serialPort.IsOpen());

    // Switching the input to COM2 makes the next send change ports. The last check shows it
    // released COM1 rather than leaving that descriptor held.
    rig.inputs.port = "COM2";
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(second.Read(4)), "1D 56 42 18");
    EXPECT_FALSE(rig.serialPort.IsOpen());
    EXPECT_TRUE(first.SlaveIsFree()) << "the first port is still held";
}

struct HangUpCase {
    std::string name;
    std::string baudText;  // the baud text of the next send; 19200 is the open port's
    bool typedInBetween;   // a new baud text reaches the port left open before that send
    bool printerComesBack; // a new printer answers at the same path before that send
    std::string message;   // of the next send; empty: it succeeds
};

void PrintTo(const HangUpCase& c, std::ostream* out) {
    *out << c.name;
}

class HangUpTest : public testing::TestWithParam<HangUpCase> {};

// A send times out under XOFF and leaves the port open; then the printer hangs up. Whatever
// touches the port next finds the dead descriptor and drops it instead of failing on it: a
// printer that has come back at the same path gets the next send; one that has not is
// reported as missing. The send after that, to a printer that is back, always works.
TEST_P(HangUpTest, APortLeftOpenIsCheckedBeforeItIsUsedAgain) {
    const HangUpCase& c = GetParam();
    // The link name carries the case name so instances sharing TempDir do not collide. The symlink
    // lets replug point the same path at a fresh pseudo-terminal.
    const std::string link = testing::TempDir() + "/printer-test-hangup-" + c.name;
    auto printer = std::make_unique<PtyPrinter>();
    PortRig rig;
    ASSERT_EQ(symlink(printer->SlavePath().c_str(), link.c_str()), 0);
    // The port is opened on the original slave path, and only then is COM4 remapped to the link.
    // The descriptor left open belongs to the first pty, while any reopen goes through the link.
    rig.OpenUnderXoff("COM4", *printer);
    rig.devices.Set("COM4", link);
    // The stalled cut fails but leaves that descriptor open, which is the state this test probes.
    EXPECT_NE(FailureOf([&] { rig.actions.CutPaper(); }), "");
    ASSERT_TRUE(rig.serialPort.IsOpen());
    printer->HangUp();
    // Assigning a new PtyPrinter destroys the old one. unlink comes first because symlink fails
    // when the name already exists.
    const auto replug = [&] {
        printer = std::make_unique<PtyPrinter>();
        unlink(link.c_str());
        ASSERT_EQ(symlink(printer->SlavePath().c_str(), link.c_str()), 0);
    };
    if (c.printerComesBack) {
        replug();
    }
    if (c.typedInBetween) {
        // Applying a baud text reaches the open port at once (see
        // SpeedChangeReachesAnOpenPortAtOnce), so here it must meet the dead descriptor without
        // throwing.
        EXPECT_NO_THROW(ApplyBaudText(rig.serialPort, "4800")) << "the dead port was used";
    }
    rig.inputs.baud = c.baudText;
    EXPECT_EQ(FailureOf([&] { rig.actions.PrintH(); }), c.message);
    if (c.message.empty()) {
        EXPECT_EQ(ToHex(printer->Read(6)), "02 03 80 1B 64 06");
    } else {
        // In the failing cases the printer returns only now. The following PrintH must work, which
        // shows the failed send dropped the dead descriptor.
        replug();
        rig.actions.PrintH();
        EXPECT_EQ(ToHex(printer->Read(6)), "02 03 80 1B 64 06");
    }
    EXPECT_FALSE(rig.serialPort.IsOpen());
    // The link lives in TempDir, outside the printer's lifetime, so it is removed by hand.
    unlink(link.c_str());
}

// The NotBack cases expect the same missing-device message as a path that never existed.
INSTANTIATE_TEST_SUITE_P(Cases, HangUpTest,
                         testing::Values(HangUpCase{"BackSameSpeed", "19200", false, true, ""},
                                         HangUpCase{"BackOtherSpeed", "4800", false, true, ""},
                                         HangUpCase{"BackAfterTyping", "19200", true, true, ""},
                                         HangUpCase{"NotBack", "19200", false, false,
                                                    "Unable to open com port (win error code: 2)"},
                                         HangUpCase{"NotBackAfterTyping", "4800", true, false,
                                                    "Unable to open com port (win error code: 2)"}),
                         ByName());

TEST(SerialPortTest, OperationsThatChangeNothingDoNothing) {
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM1", printer.SlavePath());
    SerialPort port(devices);
    // Each of these calls finds the port already in the state it asks for and must be a no-op.
    port.Close(); // closed already
    port.Open();
    port.Open(); // open already
    EXPECT_TRUE(port.IsOpen());
    port.SetPort("COM1"); // same name: no reopen
    // An empty write reports zero bytes written.
    EXPECT_EQ(port.Write(""), 0u);
    // 11 and 13 are the XON and XOFF codes, yet written as data they arrive unchanged, and Write
    // counts all three bytes.
    EXPECT_EQ(port.Write(Hex("00 11 13")), 3u);
    EXPECT_EQ(ToHex(printer.Read(3)), "00 11 13");
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortTest, SpeedChangeReachesAnOpenPortAtOnce) {
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM1", printer.SlavePath());
    SerialPort port(devices);
    // A rate set while closed is stored and reported by CurrentBaudRate, then applied on the next
    // Open.
    ApplyBaudText(port, "4800");
    EXPECT_EQ(port.CurrentBaudRate(), BaudRate::b4800);
    port.Open();
    EXPECT_EQ(printer.Settings().speed, 4800);
    // The port is already open, so the new speed must reach the line without a reopen.
    ApplyBaudText(port, "115200");
    EXPECT_EQ(printer.Settings().speed, 115200);
}

TEST(SerialPortTest, DestructorClosesAnOpenPort) {
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM1", printer.SlavePath());
    {
        SerialPort port(devices);
        port.Open();
    }
    // Leaving the scope with the port open must release the slave just as Close does.
    EXPECT_TRUE(printer.SlaveIsFree());
}

TEST(DispatchTest, EmptyOrUnknownPortTextBringsTheNotice) {
    // Only exact known names count: lowercase, padded, an LPT name and an unmapped COM5 all bring
    // the notice.
    for (const std::string text : {"", "lpt1", " LPT1", "LPT1 ", "COM5", "com1"}) {
        PortRig rig;
        // Equal descriptor counts before and after show the attempt left no descriptor open.
        const int descriptors = OpenDescriptorCount();
        rig.inputs.port = text;
        rig.dispatch.Send(Hex("1D 56 42 18"));
        // Each attempt shows exactly one notice and no more.
        ASSERT_EQ(rig.notice.shown.size(), 1u) << "[" << text << "]";
        EXPECT_EQ(rig.notice.shown[0], kPortNotice);
        EXPECT_FALSE(rig.serialPort.IsOpen());
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a port was opened";
    }
}

} // namespace
