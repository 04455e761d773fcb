// SPDX-License-Identifier: MIT
// A printer with a pace (--speed, --buffer), through the real binary on its pseudo-terminal
// and on TCP: it takes data no faster than it prints, holds the sender (XOFF, a full window),
// can hang up in the middle of printer-test's test print, and writes the receipt in progress
// after an idle pause.
#include "tests/support/fake_operator.h"
#include "tests/support/subprocess.h"
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Transport = FarEnd::Transport;

VirtualPrinter::Setup SetupFor(Transport transport, std::vector<std::string> args) {
    return {.args = std::move(args), .network = transport == Transport::Network, .controls = true};
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Writable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLOUT) != 0;
}

// Waits (at most `wait`) until `fd` is writable or not, as `wanted` says.
bool WaitWritable(int fd, bool wanted, std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    while (Writable(fd) != wanted && Clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    return Writable(fd) == wanted;
}

// 40 lines of 30 dots: "line 00\n" ... "line 39\n" after ESC 3 30.
const Bytes kLines = [] {
    Bytes job = Hex("1B 33 1E");
    for (int i = 0; i < 40; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "line %02d\n", i);
        job += line;
    }
    return job;
}();
// The trace of the last line feed: its offset in the stream, then its byte.
const std::string kLastLineFeed = "00000142  0A";

// At 100 mm/s (800 dots/s) the 40th line starts once 39 lines of 30 dots have been printed.
constexpr double kThirtyNineLinesSeconds = 39 * 30 / (100 * 203 / 25.4);

class PaceTest : public testing::TestWithParam<Transport> {};

// It takes the lines no faster than it prints them: the last one is carried out only after the
// time the others take (the lower bound holds on a loaded machine; the upper one is generous).
TEST_P(PaceTest, TakesDataNoFasterThanItPrints) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace", "--buffer", "64", "--speed", "100"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened()) << printer.Errors();
    const auto start = Clock::now();
    ASSERT_EQ(far.Send(kLines), kLines.size());
    ASSERT_NE(printer.Process().WaitForLine(kLastLineFeed, 60s), "") << printer.Output();
    const double seconds = SecondsSince(start);
    EXPECT_GE(seconds, 0.9 * kThirtyNineLinesSeconds);
    EXPECT_LT(seconds, 30.0);
    RecordProperty("seconds_for_40_lines", std::to_string(seconds));
    far.Read(1, 500ms); // what it sent meanwhile: XON and XOFF on the pseudo-terminal
    const std::string trace = printer.Stop();
    EXPECT_GE(CountLines(trace, "# receive buffer full: "), 1) << trace;
    EXPECT_EQ(printer.Raw(), kLines);
    if (GetParam() == Transport::PseudoTerminal) {
        // Stopped while its buffer was full, started again once it had room and nothing
        // waited at the port.
        EXPECT_EQ(far.Flow(), "XOFF XON");
        EXPECT_EQ(CountLines(trace, "# XOFF sent"), 1);
    }
}

// Without a pace the same lines are carried out as they come.
TEST_P(PaceTest, WithoutASpeedItPrintsAtOnce) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace", "--buffer", "64"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    const auto start = Clock::now();
    ASSERT_EQ(far.Send(kLines), kLines.size());
    ASSERT_NE(printer.Process().WaitForLine(kLastLineFeed, 60s), "");
    RecordProperty("seconds_for_40_lines", std::to_string(SecondsSince(start)));
    far.Read(1, 300ms);
    EXPECT_EQ(far.Flow(), "");
    EXPECT_EQ(CountLines(printer.Stop(), "# receive buffer full"), 0);
}

// A sender that keeps to XON/XOFF is held while the printer prints what filled its buffer, and
// may write again once it has read everything and half its buffer is free: by then at least
// 35 of the 40 lines have been started.
TEST(PaceFlowTest, XoffHoldsTheSenderWhileItPrints) {
    VirtualPrinter printer(
        SetupFor(Transport::PseudoTerminal, {"--trace", "--buffer", "64", "--speed", "100"}));
    FarEnd far(printer, Transport::PseudoTerminal, true);
    ASSERT_TRUE(far.Opened());
    const auto start = Clock::now();
    ASSERT_EQ(far.Send(kLines), kLines.size());
    ASSERT_TRUE(WaitWritable(far.Fd(), false, 10s)) << "XOFF did not stop the port";
    ASSERT_TRUE(WaitWritable(far.Fd(), true, 60s)) << "XON did not come";
    EXPECT_GE(SecondsSince(start), 0.9 * kThirtyNineLinesSeconds * 34 / 39);
    EXPECT_EQ(printer.Raw(), kLines) << "XON came before the port's queue was read";
    printer.Stop();
}

// On TCP the printer reads no more than its buffer takes: the window fills and the sender is
// held, far short of all it wants to send.
TEST(PaceFlowTest, AFullWindowHoldsTheSender) {
    VirtualPrinter printer(SetupFor(Transport::Network, {"--buffer", "4096", "--speed", "10"}));
    FarEnd far(printer, Transport::Network);
    ASSERT_TRUE(far.Opened());
    Bytes block; // 66,000 bytes, a line feed every 22
    for (int i = 0; i < 3000; ++i) {
        block += "0123456789 abcdefghij\n";
    }
    size_t pushed = 0;
    for (int i = 0; i < 256; ++i) { // at most 16.9 MB
        const size_t n = far.Send(block, 500ms);
        pushed += n;
        if (n < block.size()) {
            break;
        }
    }
    EXPECT_LT(pushed, 256u * block.size()) << "the sender was never held";
    const size_t read = printer.Raw().size();
    EXPECT_LE(read, 2u * 4096) << "it read more than its buffer holds";
    RecordProperty("pushed", std::to_string(pushed));
    RecordProperty("read", std::to_string(read));
    printer.Stop();
}

// A stop does not wait for the pace: what the printer holds and what the sender has sent is
// printed at once before it ends.
TEST_P(PaceTest, AStopPrintsWhatIsHeldAtOnce) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace", "--buffer", "64", "--speed", "1"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    ASSERT_EQ(far.Send(kLines), kLines.size());
    ASSERT_NE(printer.Process().WaitForLine("# receive buffer full", 10s), "");
    const auto start = Clock::now();
    const std::string trace = printer.Stop(SIGTERM);
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_LT(SecondsSince(start), 30.0) << "40 lines at 1 mm/s would take 150 s";
    EXPECT_NE(trace.find(kLastLineFeed), std::string::npos) << trace;
    EXPECT_EQ(printer.Raw(), kLines);
}

INSTANTIATE_TEST_SUITE_P(Transports, PaceTest,
                         testing::Values(Transport::PseudoTerminal, Transport::Network),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

// printer-test's test print (259 bytes) to a slow printer that hangs up after 100: the send
// fails in the middle, as a printer that goes away makes it fail.
TEST(PaceHangUpTest, EndsTheTestPrintInTheMiddleOnTcp) {
    VirtualPrinter printer(
        SetupFor(Transport::Network, {"--buffer", "64", "--speed", "20", "--hangup-after", "100"}));
    const ProgramRun run =
        RunProgram(PRINTER_TEST_PATH, {"test-print", "--port",
                                       "tcp://127.0.0.1:" + std::to_string(printer.TcpPort())});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("connection reset by the printer"), std::string::npos) << run.err;
    EXPECT_NE(printer.Process().WaitForLine("# connection hung up after 100 bytes", 10s), "");
    printer.Stop();
}

// On a pseudo-terminal a write the kernel has taken is sent as far as the sender can tell; a
// slow printer holds the next test print with XOFF, and hanging up then fails that one.
TEST(PaceHangUpTest, HoldsTheNextTestPrintAndGoesAwayOnAPseudoTerminal) {
    // At 1 mm/s a line of the test print (14 dots) takes 1.75 s, and the printer reads its
    // 200th byte only once two of them are printed: time enough for the next send to start.
    VirtualPrinter printer(SetupFor(Transport::PseudoTerminal,
                                    {"--buffer", "64", "--speed", "1", "--hangup-after", "200"}));
    const ProgramRun first =
        RunProgram(PRINTER_TEST_PATH, {"test-print", "--port", printer.Link()});
    EXPECT_EQ(first.status, 0) << first.err;
    FarEnd watcher(printer, Transport::PseudoTerminal, true);
    ASSERT_TRUE(watcher.Opened());
    ASSERT_TRUE(WaitWritable(watcher.Fd(), false, 10s)) << "the printer did not send XOFF";
    const auto start = Clock::now();
    const ProgramRun second =
        RunProgram(PRINTER_TEST_PATH, {"test-print", "--port", printer.Link()});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("The device went away"), std::string::npos) << second.err;
    EXPECT_GE(SecondsSince(start), 0.1) << "it was not held";
    EXPECT_EQ(printer.Wait(), 0);
    EXPECT_EQ(CountLines(printer.Output(), "# hanging up after 200 bytes"), 1);
}

class IdlePreviewTest : public testing::TestWithParam<Transport> {};

int PreviewHeight(const fs::path& path) {
    return QImage(QString::fromStdString(path.string())).height();
}

// Text without a cut is written as job-001.png after 2 s without change, written again when it
// grows, and replaced by the receipt when it is cut; the next receipt is job-002.png.
TEST_P(IdlePreviewTest, TheReceiptInProgressIsWrittenAndReplaced) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--png", ""}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    const fs::path first = fs::path(printer.PngDir()) / "job-001.png";
    const std::string inProgress = "# in progress: " + first.string();
    auto start = Clock::now();
    ASSERT_EQ(far.Send("Hello\n"), 6u);
    ASSERT_NE(printer.Process().WaitForLine(inProgress, 10s), "") << printer.Output();
    EXPECT_GE(SecondsSince(start), 1.8) << "written before the printer was idle";
    const int oneLine = PreviewHeight(first);
    EXPECT_GT(oneLine, 0);
    ASSERT_EQ(far.Send("World\n"), 6u);
    ASSERT_NE(printer.Process().WaitForLine(inProgress, 10s), "");
    const int twoLines = PreviewHeight(first);
    EXPECT_GT(twoLines, oneLine);
    printer.Process().ReadFor(2500ms); // unchanged: not written again
    ASSERT_EQ(far.Send(Hex("1D 56 01") + "Next\n" + Hex("1D 56 01")), 11u);
    EXPECT_NE(printer.Process().WaitForLine("# preview: " + first.string(), 10s), "");
    EXPECT_GT(PreviewHeight(first), twoLines) << "the cut did not replace it";
    const std::string output = printer.Stop();
    EXPECT_EQ(CountLines(output, "# in progress: "), 2) << output;
    EXPECT_TRUE(fs::exists(fs::path(printer.PngDir()) / "job-002.png"));
    EXPECT_FALSE(fs::exists(fs::path(printer.PngDir()) / "job-003.png"));
    for (const fs::directory_entry& entry : fs::directory_iterator(printer.PngDir())) {
        EXPECT_EQ(entry.path().filename().string().rfind("job-", 0), 0u)
            << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, IdlePreviewTest,
                         testing::Values(Transport::PseudoTerminal, Transport::Network),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

// Pressing Print alone (the test print, no cut) shows a preview.
TEST(IdlePreviewTest, TheTestPrintAloneShowsAPreview) {
    VirtualPrinter printer({"--png", ""});
    const ProgramRun run = RunProgram(PRINTER_TEST_PATH, {"test-print", "--port", printer.Link()});
    EXPECT_EQ(run.status, 0) << run.err;
    const fs::path first = fs::path(printer.PngDir()) / "job-001.png";
    EXPECT_NE(printer.Process().WaitForLine("# in progress: " + first.string(), 10s), "");
    EXPECT_GT(PreviewHeight(first), 6 * 14);
    printer.Stop();
}

struct ReceiptCase {
    std::string name;
    std::string stream; // hex, one connection
    int previews;       // receipts it makes
    friend void PrintTo(const ReceiptCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionReceiptTest : public testing::TestWithParam<ReceiptCase> {};

// What a connection leaves after its last cut is a receipt only if it prints something.
TEST_P(ConnectionReceiptTest, OnlyPrintedBytesMakeAReceipt) {
    VirtualPrinter printer(SetupFor(Transport::Network, {"--png", ""}));
    {
        FarEnd far(printer, Transport::Network);
        ASSERT_TRUE(far.Opened());
        const Bytes stream = Hex(GetParam().stream);
        ASSERT_EQ(far.Send(stream), stream.size());
        far.Read(64, 300ms); // the answers, if any
    }
    ASSERT_NE(printer.Process().WaitForLine("# connection closed by the sender", 10s), "");
    const std::string output = printer.Stop();
    EXPECT_EQ(CountLines(output, "# preview: "), GetParam().previews) << output;
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(printer.PngDir())) {
        ++files;
    }
    EXPECT_EQ(files, GetParam().previews);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ConnectionReceiptTest,
    testing::Values(ReceiptCase{"Queries", "10 04 01 10 04 04 1D 49 42 1D 72 01", 0},
                    ReceiptCase{"ResetAndFeeds", "1B 40 1B 64 05 0A 0A", 0},
                    ReceiptCase{"BlankText", "20 20 20 0A", 0},
                    ReceiptCase{"DrawerPulseAlone", "1B 70 00 19 FA", 0},
                    ReceiptCase{"PulseAfterTheCut", "48 69 0A 1D 56 01 1B 70 00 19 FA", 1},
                    ReceiptCase{"TextAfterTheCut", "48 69 0A 1D 56 01 42 79 65 0A", 2},
                    ReceiptCase{"TextWithoutLineFeed", "48 69", 1},
                    ReceiptCase{"PulseThenText", "1B 70 00 19 FA 48 69 0A", 1},
                    ReceiptCase{"ACutAlone", "1D 56 00", 1}),
    [](const auto& info) { return info.param.name; });

} // namespace
