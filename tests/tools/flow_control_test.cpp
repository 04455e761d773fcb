// SPDX-License-Identifier: MIT
// Offline, the real binary takes no print data but still answers real-time queries: XOFF on
// its pseudo-terminal, a receive buffer that fills and then a connection it stops reading; the
// data waiting goes on, in order, once it is online again.
#include "tests/support/fake_operator.h"
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Transport = FarEnd::Transport;

VirtualPrinter::Setup SetupFor(Transport transport, std::vector<std::string> args) {
    return {.args = std::move(args), .network = transport == Transport::Network, .controls = true};
}

// Whether `fd` takes a write now.
bool Writable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLOUT) != 0;
}

// A sender that keeps to XON/XOFF: once the printer is out of paper, the port stops taking its
// bytes; they go through when the paper is back.
TEST(FlowControlTest, XoffHoldsASenderThatKeepsToIt) {
    VirtualPrinter printer(SetupFor(Transport::PseudoTerminal, {"--trace"}));
    FarEnd far(printer, Transport::PseudoTerminal, true);
    ASSERT_TRUE(far.Opened());
    ASSERT_TRUE(Writable(far.Fd()));
    printer.Say("paper out");
    for (int i = 0; i < 500 && Writable(far.Fd()); ++i) { // the line discipline acts on XOFF
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(Writable(far.Fd())) << "XOFF did not stop the port";
    EXPECT_EQ(far.Send("Hello\n", 300ms), 0u);
    printer.Say("paper ok");
    EXPECT_EQ(far.Send("Hello\n"), 6u) << "XON did not start the port again";
    EXPECT_NE(printer.Process().WaitForLine("00000000  48 65 6C 6C 6F", 10s), "");
    printer.Stop();
    EXPECT_EQ(printer.Raw(), "Hello\n");
}

// A printer that goes offline before any program has opened its port holds the first one that
// opens it, as one offline at start does.
TEST(FlowControlTest, GoingOfflineBeforeAnyProgramOpenedThePortHoldsTheFirstSender) {
    VirtualPrinter printer(SetupFor(Transport::PseudoTerminal, {}));
    ASSERT_FALSE(printer.Port().empty()) << printer.Errors();
    ASSERT_EQ(printer.Say("paper out").rfind("# state: ", 0), 0u);
    // Opened as it stands, its settings unchanged: only the XOFF already sent can hold it.
    const int fd = open(printer.Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 100 && Writable(fd); ++i) { // the line discipline acts a moment later
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(Writable(fd)) << "the XOFF did not stop the port";
    char byte = 0;
    EXPECT_EQ(read(fd, &byte, 1), -1) << "the XOFF arrived as data: " << static_cast<int>(byte);
    close(fd);
}

class OfflineTest : public testing::TestWithParam<Transport> {};

// A sender that writes on regardless: its data waits, a real-time query after it is answered
// at once, GS r waits behind the data and is answered once the paper is back.
TEST_P(OfflineTest, DataWaitsWhileRealTimeQueriesAreAnswered) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    printer.Say("paper out");
    ASSERT_EQ(far.Send("Hello\n" + Hex("1D 72 01 10 04 04")), 12u);
    EXPECT_EQ(ToHex(far.Read(1)), "7E");
    EXPECT_EQ(far.Read(1, 300ms), "") << "GS r was answered while out of paper";
    EXPECT_EQ(CountLines(printer.Output(), "\"Hello\""), 0) << "printed while out of paper";
    printer.Say("paper ok");
    EXPECT_EQ(ToHex(far.Read(1)), "00");
    EXPECT_EQ(far.Read(1, 300ms), "") << "more than GS r was answered";
    EXPECT_EQ(far.Flow(), GetParam() == Transport::PseudoTerminal ? "XOFF XON" : "");
    const std::string trace = printer.Stop();
    const size_t query = trace.find("DLE EOT 4       roll paper status \u2192 7E: paper out");
    const size_t online = trace.find("# online: 9 bytes held go on");
    const size_t text = trace.find("\"Hello\" (5 chars)");
    const size_t sensor =
        trace.find("GS r 1          paper sensor status \u2192 00: paper present");
    EXPECT_LT(query, online) << trace;
    EXPECT_LT(online, text);
    EXPECT_LT(text, sensor);
    EXPECT_NE(sensor, std::string::npos);
    EXPECT_EQ(printer.Raw(), "Hello\n" + Hex("1D 72 01 10 04 04"));
}

// Once its receive buffer is full the printer reads no more: the port's queue or the
// connection's window fills and the sender is held; all of it is read once it is online.
TEST_P(OfflineTest, AFullReceiveBufferHoldsTheSender) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--cover", "open"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    const Bytes block(65536, 'x');
    size_t pushed = 0;
    for (int i = 0; i < 1024; ++i) { // at most 64 MB
        const size_t n = far.Send(block, 300ms);
        pushed += n;
        if (n < block.size()) {
            break;
        }
    }
    EXPECT_LT(pushed, 1024u * block.size()) << "all of 64 MB went somewhere";
    const size_t readWhileOffline = printer.Raw().size();
    EXPECT_LE(readWhileOffline, 64u * 1024) << "it went on reading while its buffer was full";
    printer.Say("cover closed");
    for (int i = 0; i < 3000 && printer.Raw().size() < pushed; ++i) {
        printer.Process().ReadFor(10ms);
    }
    EXPECT_EQ(printer.Raw().size(), pushed);
    RecordProperty("pushed_while_offline", std::to_string(pushed));
}

INSTANTIATE_TEST_SUITE_P(Transports, OfflineTest,
                         testing::Values(Transport::PseudoTerminal, Transport::Network),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

// A failed cut stops the printer; DLE ENQ 2 recovers it and drops what was waiting.
TEST(FlowControlTest, DleEnqTwoRecoversAndClearsTheBuffers) {
    VirtualPrinter printer(SetupFor(Transport::Network, {"--trace", "--cutter", "jammed"}));
    FarEnd far(printer, Transport::Network);
    ASSERT_TRUE(far.Opened());
    far.Send("A\n" + Hex("1D 56 00") + "B\n" + Hex("10 04 03 10 05 02 10 04 03") + "C\n");
    EXPECT_EQ(ToHex(far.Read(2)), "1A 12");
    EXPECT_NE(printer.Process().WaitForLine("00000010  43", 10s), "") << printer.Output();
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "\"A\""), 1) << trace;
    EXPECT_EQ(CountLines(trace, "# cut not made: the cutter is jammed"), 1);
    EXPECT_EQ(CountLines(trace, "\"B\""), 0) << "dropped data was printed";
    EXPECT_EQ(CountLines(trace, "# buffers cleared: 2 bytes waiting were dropped"), 1);
    EXPECT_EQ(CountLines(trace, "\"C\""), 1);
}

// A connection that ends while its data waits: the receipt is written once the data has gone
// on, not before.
TEST(FlowControlTest, AReceiptThatWaitsIsDrawnWhenItPrints) {
    VirtualPrinter printer(SetupFor(Transport::Network, {"--paper", "out", "--png", ""}));
    {
        FarEnd far(printer, Transport::Network);
        ASSERT_TRUE(far.Opened());
        far.Send("Receipt\n");
    }
    EXPECT_NE(printer.Process().WaitForLine("# connection closed by the sender", 10s), "");
    EXPECT_FALSE(fs::exists(fs::path(printer.PngDir()) / "job-001.png"));
    printer.Say("paper ok");
    EXPECT_NE(printer.Process().WaitForLine("# preview: " + printer.PngDir() + "/job-001.png", 10s),
              "");
    printer.Stop();
}

// A query held on a connection that has ended meanwhile is carried out in its turn, but its
// answer goes to no one: not to the next sender.
TEST(FlowControlTest, AnAnswerForAnEndedConnectionIsNotSentToTheNext) {
    VirtualPrinter printer(SetupFor(Transport::Network, {"--trace", "--paper", "out"}));
    {
        FarEnd first(printer, Transport::Network);
        ASSERT_TRUE(first.Opened());
        ASSERT_EQ(first.Send(Hex("1D 72 01")), 3u); // waits: GS r is not answered out of paper
    }
    ASSERT_NE(printer.Process().WaitForLine("# connection closed by the sender", 10s), "");
    FarEnd second(printer, Transport::Network);
    ASSERT_TRUE(second.Opened());
    ASSERT_NE(printer.Process().WaitForLine("# connection 2 from", 10s), "");
    printer.Say("paper ok");
    ASSERT_EQ(second.Send(Hex("10 04 01")), 3u);
    EXPECT_EQ(ToHex(second.Read(2, 1s)), "12") << "the first sender's answer came to the second";
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "GS r 1          paper sensor status \u2192 00: paper present "
                                "(not sent: sender gone)"),
              1)
        << trace;
}

} // namespace
