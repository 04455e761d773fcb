// SPDX-License-Identifier: MIT
// Every action to the port texts beyond the six names: a typed terminal path, a capture file,
// a network printer, and a port name mapped to a network printer.
#include "commands/errors.h"
#include "tests/support/action_cases.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each ActionCase carries a pointer to an action member and its expected bytes in hex.
class PortTextSendTest : public testing::TestWithParam<ActionCase> {};

// A terminal's path takes the serial leg: the baud text's speed and every serial setting.
TEST_P(PortTextSendTest, ATerminalPathGetsTheBytesAtTheBaudTextsSpeed) {
    const ActionCase& c = GetParam();
    PtyPrinter printer;
    PortRig rig;
    // The case's inputs go in first and the port is set afterwards, so this test, not the case,
    // decides where the bytes go.
    ApplyInputs(c, rig.inputs);
    rig.inputs.port = printer.SlavePath();
    rig.inputs.baud = "9600";
    (rig.actions.*c.action)();
    // Read is asked for exactly as many bytes as the hex decodes to, so it waits for the whole
    // stream.
    EXPECT_EQ(ToHex(printer.Read(Hex(c.bytes).size())), c.bytes);
    EXPECT_EQ(printer.Settings().speed, 9600);
    EXPECT_TRUE(printer.Settings().ixon);
    // The serial port object is closed again once the send has finished.
    EXPECT_FALSE(rig.serialPort.IsOpen());
}

TEST_P(PortTextSendTest, AFilePathCapturesTheStream) {
    const ActionCase& c = GetParam();
    // The process id in the name keeps concurrent runs from writing to the same capture file.
    const fs::path capture =
        fs::path(testing::TempDir()) / ("printer-test-capture-" + std::to_string(getpid()));
    PortRig rig;
    ApplyInputs(c, rig.inputs);
    rig.inputs.port = capture.string();
    (rig.actions.*c.action)();
    std::ifstream in(capture, std::ios::binary);
    // The whole file is read as binary, so any stray byte before or after the stream fails the
    // comparison.
    EXPECT_EQ(ToHex({std::istreambuf_iterator<char>(in), {}}), c.bytes);
    fs::remove(capture);
}

TEST_P(PortTextSendTest, ANetworkPrinterGetsTheBytesInOneConnection) {
    const ActionCase& c = GetParam();
    Received received;
    // The handler reads the connection to its end and records how it ended.
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); });
    PortRig rig;
    ApplyInputs(c, rig.inputs);
    rig.inputs.port = printer.Address().Text();
    (rig.actions.*c.action)();
    // The test waits for one served connection before reading `received`, which the handler fills
    // on another thread.
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(ToHex(received.bytes), c.bytes);
    EXPECT_EQ(received.end, 0) << "the connection did not end with our FIN";
}

INSTANTIATE_TEST_SUITE_P(Actions, PortTextSendTest, testing::ValuesIn(AllActionCases()), ByName());

// The chart goes over IPv6; its 540 bytes must end, from offset 536, with "1D 56 41 48".
TEST(PortTextSendTest, TheChartGoesToANetworkPrinterInOneConnection) {
    Received received;
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); },
                            LoopbackPrinter::Family::Ipv6);
    PortRig rig;
    rig.inputs.port = printer.Address().Text();
    rig.actions.PrintCodePage();
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.bytes.size(), 540u);
    EXPECT_EQ(ToHex(received.bytes.substr(536)), "1D 56 41 48");
}

// LPT1 mapped to a network printer is still LPT1: its drawer pulse has the LPT1 form.
TEST(PortTextSendTest, APortNameMappedToANetworkPrinter) {
    Received received;
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); });
    PortRig rig;
    rig.Use("LPT1", "tcp://" + printer.Address().Text());
    rig.actions.PulseDrawer();
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(ToHex(received.bytes), "1B 70 01 32 32 0D");
}

TEST(PortTextSendTest, ARefusedConnectionNamesTheAddress) {
    PortRig rig;
    // ClosedLoopbackPort gives a loopback port with no listener, so the connection is refused; the
    // error must name both the address and the refusal.
    const std::string address = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    rig.inputs.port = address;
    try {
        rig.actions.CutPaper();
        FAIL() << "a send to a closed port went through";
    } catch (const ActionError& error) {
        EXPECT_NE(error.Message().find(address), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find("refused"), std::string::npos) << error.Message();
    }
}

} // namespace
