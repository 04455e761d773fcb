// SPDX-License-Identifier: MIT
// What arrives cannot make the printer unbounded or deaf: memory stays within a limit whatever
// the stream, a stop signal is acted on within a fraction of a second in the middle of drawing,
// and what the sender has already written is read before the printer goes.
#include "tests/support/fake_operator.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the printer may use: about three times what it needs at start with --png.
constexpr long kAddressSpaceBytes = 256L << 20;
// Its resident memory, in any build (the sanitizers' own bookkeeping included).
constexpr long kResidentKb = kAddressSanitizer ? 1024L << 10 : 128L << 10;

// The 161 bytes that once took 16.7 GB: a receipt three million dots long.
Bytes EndlessFeeds() {
    Bytes stream = Hex("1B 33 FF") + "A\n";
    for (int i = 0; i < 50; ++i) {
        stream += Hex("1B 64 FF");
    }
    return stream + "B\n" + Hex("1D 56 41 00");
}

Bytes Repeat(const Bytes& part, size_t times) {
    Bytes stream;
    for (size_t i = 0; i < times; ++i) {
        stream += part;
    }
    return stream;
}

struct FloodCase {
    std::string name;
    Bytes stream;
    int cuts; // each ends a receipt
    friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

class BoundedMemoryTest : public testing::TestWithParam<FloodCase> {};

// The real binary under `prlimit --as` (not under AddressSanitizer, whose shadow memory needs
// terabytes of address space); its peak resident memory is checked in every build.
TEST_P(BoundedMemoryTest, HostileStreamsFitTheLimit) {
    VirtualPrinter::Setup setup{.args = {"--png", "", "--trace"}};
    if (!kAddressSanitizer) {
        setup.prefix = {"prlimit", "--as=" + std::to_string(kAddressSpaceBytes)};
    }
    VirtualPrinter printer(setup);
    ASSERT_FALSE(printer.Port().empty()) << printer.Errors();
    const int port = OpenPort(printer.Link());
    EXPECT_EQ(SendWhileReading(printer, port, GetParam().stream), GetParam().stream.size());
    close(port);
    if (GetParam().cuts > 0) { // the last cut's receipt drawn: the printer has caught up
        char last[32];
        std::snprintf(last, sizeof last, "/job-%03d.png", GetParam().cuts);
        EXPECT_NE(printer.Process().WaitForLine("# preview: " + printer.PngDir() + last, 60s), "");
    }
    const long peakKb = PeakMemoryKb(printer.Process().Pid());
    const std::string output = printer.Stop(SIGTERM);
    EXPECT_EQ(printer.exitStatus, 0) << printer.Errors();
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, kResidentKb);
    RecordProperty("peak_kB", std::to_string(peakKb));
    EXPECT_GE(CountLines(output, "# preview: "), std::max(GetParam().cuts, 1)) << printer.Errors();
    EXPECT_EQ(CountLines(output, "NOT written"), 0);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# preview: ", 0) == 0) { // every preview claimed is there
            const std::string path = line.substr(11, line.find(".png") + 4 - 11);
            ASSERT_TRUE(fs::exists(path)) << line;
            EXPECT_GT(fs::file_size(path), 0u) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BoundedMemoryTest,
    testing::Values(FloodCase{"Feeds", Repeat(EndlessFeeds(), 100), 100},
                    FloodCase{"TextWithoutLineFeed", Bytes(4 << 20, 'W'), 0},
                    FloodCase{"LineSpacing", Hex("1B 33 FF") + Repeat("X\n", 100000), 0},
                    // Marks alone are no receipt: the cut makes one of them.
                    FloodCase{"Marks", Repeat(Hex("02 03 80 07"), 50000) + Hex("1D 56 01"), 1},
                    FloodCase{"CutsAndText", Repeat("Receipt\n" + Hex("1D 56 01"), 2000), 2000}),
    [](const auto& info) { return info.param.name; });

// A sender that never stops, feeding endless receipts: the time from a stop signal to the
// printer's end is measured (and recorded); it must be well under the deadline.
class SignalLatencyTest : public testing::TestWithParam<int> {};

TEST_P(SignalLatencyTest, StopsWhileDrawing) {
    VirtualPrinter printer({"--png", "", "--trace"});
    const int port = open(printer.Link().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(port, 0);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const Bytes feeds = Repeat(EndlessFeeds(), 20);
        for (int i = 0; !stop && i < 100000; ++i) {
            pollfd entry{port, POLLOUT, 0};
            if (poll(&entry, 1, 50) > 0 && write(port, feeds.data(), feeds.size()) < 0 &&
                errno != EAGAIN) {
                break; // the port hung up
            }
        }
    });
    printer.Process().ReadFor(1500ms);
    const auto signalled = std::chrono::steady_clock::now();
    printer.Process().Signal(GetParam());
    const int status = printer.Wait();
    const double latencyMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled)
            .count();
    stop = true;
    sender.join();
    close(port);
    EXPECT_EQ(status, 0) << printer.Errors();
    EXPECT_GE(CountLines(printer.Output(), "# preview: "), 1) << "it was not drawing";
    EXPECT_FALSE(fs::is_symlink(printer.Link()));
    EXPECT_LT(latencyMs, 5000.0);
    RecordProperty("latency_ms", std::to_string(latencyMs));
    std::printf("stop signal to exit: %.0f ms\n", latencyMs);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalLatencyTest, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The sender's bytes are in the port's queue (its write returned) when the stop comes: all
// of them are read, recorded and traced before the printer goes.
class DrainTest : public testing::TestWithParam<int> {};

TEST_P(DrainTest, EverythingQueuedIsReadAtStop) {
    VirtualPrinter printer({"--trace", "--png", ""});
    const int port = open(printer.Link().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(port, 0);
    printer.Process().Signal(SIGSTOP);
    const Bytes chart = StreamOf(&CommandSet::PrintCodePage);
    const Bytes stream = Repeat(chart, 64);
    size_t written = 0;
    for (ssize_t n = 1; n > 0 && written < stream.size();) {
        n = write(port, stream.data() + written, std::min<size_t>(512, stream.size() - written));
        written += n > 0 ? static_cast<size_t>(n) : 0;
    }
    tcdrain(port);
    ASSERT_GT(written, 8000u) << "the port's queue is smaller than this test assumes";
    printer.Process().Signal(GetParam());
    printer.Process().Signal(SIGCONT);
    EXPECT_EQ(printer.Wait(), 0);
    close(port);
    const Bytes sent = stream.substr(0, written);
    const Bytes raw = printer.Raw();
    EXPECT_EQ(raw.size(), written);
    EXPECT_TRUE(raw == sent) << "the raw file differs from what was sent";
    size_t at = 0;
    for (const Event& event : DecodeStream(sent)) {
        at = printer.Output().find(TraceLine(event), at);
        ASSERT_NE(at, std::string::npos) << "not traced: " << TraceLine(event);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, DrainTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
