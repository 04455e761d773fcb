// SPDX-License-Identifier: MIT
#include "ports/network/network_channel.h"
#include "tests/support/fake_operator.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Sends the printer's status bytes without waiting.
void TalkBack(int fd, size_t count) {
    const Bytes status(count, '\x14');
    [[maybe_unused]] const ssize_t sent =
        send(fd, status.data(), status.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// A printer that reads the whole stream and keeps its side open until `done` (5 s at most).
LoopbackPrinter::Behaviour KeepsItsSideOpen(const std::atomic<bool>& done) {
    return [&done](int& fd) {
        ReadUntilEnd(fd, {.wait = 5s});
        for (int i = 0; i < 500 && !done; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    };
}

// ---- the end of the stream

struct SlowReaderCase {
    std::string name;
    std::chrono::milliseconds closing;
    bool endsWithOurFin; // false: the printer may meet a reset after it has every byte
};

void PrintTo(const SlowReaderCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkSlowReaderTest : public testing::TestWithParam<SlowReaderCase> {};

// A printer with little room for input that reads slowly and answers each read with a status
// byte: most of the stream still waits on our side when Close() begins. Every byte must reach
// it. Past the closing limit the connection is let go only once the printer has everything:
// closed earlier, the status bytes that follow would be answered with a reset that throws
// the tail away.
TEST_P(NetworkSlowReaderTest, EveryByteArrivesBeforeTheEnd) {
    const SlowReaderCase& c = GetParam();
    Received received;
    LoopbackPrinter printer(
        [&](int& fd) { received = ReadUntilEnd(fd, {.chunk = 4096, .pause = 2ms, .talkBack = 1}); },
        LoopbackPrinter::Family::Ipv4, 8192);
    NetworkChannel channel =
        NetworkChannel::Connect(printer.Address(), {.stall = 5s, .closing = c.closing});
    const Bytes data = Pattern(384 << 10);
    channel.Write(data);
    channel.Close();
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.bytes.size(), data.size());
    EXPECT_TRUE(received.bytes == data) << "the bytes differ";
    if (c.endsWithOurFin) {
        EXPECT_EQ(received.end, 0);
    } else {
        EXPECT_TRUE(received.end == 0 || received.end == ECONNRESET) << received.end;
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, NetworkSlowReaderTest,
                         testing::Values(SlowReaderCase{"WithinTheClosingLimit", 5s, true},
                                         SlowReaderCase{"PastTheClosingLimit", 20ms, false}),
                         ByName());

// What the printer has not yet acknowledged, as the closing wait sees it, per look.
std::vector<int> gUnacknowledged;
size_t gLooks = 0;

struct AcknowledgeCase {
    std::string name;
    std::vector<int> unacknowledged; // per look; the last value repeats
    int reason;                      // 0: Close() succeeds
};

void PrintTo(const AcknowledgeCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkClosingWaitTest : public testing::TestWithParam<AcknowledgeCase> {};

// A printer that keeps its side open after our FIN. Past the closing limit (50 ms) Close()
// waits on only while the printer takes bytes: it fails after the stall limit (300 ms)
// without progress, however long the printer took bytes before.
TEST_P(NetworkClosingWaitTest, WaitsOnlyWhileThePrinterTakesBytes) {
    const AcknowledgeCase& c = GetParam();
    std::atomic<bool> done{false};
    LoopbackPrinter printer(KeepsItsSideOpen(done));
    gUnacknowledged = c.unacknowledged;
    gLooks = 0;
    std::optional<NetworkError> error;
    {
        SysCallOverride restore;
        sys().ioctl = [](int, unsigned long, void* value) {
            *static_cast<int*>(value) =
                gUnacknowledged[std::min(gLooks++, gUnacknowledged.size() - 1)];
            return 0;
        };
        NetworkChannel channel =
            NetworkChannel::Connect(printer.Address(), {.stall = 300ms, .closing = 50ms});
        channel.Write("\x1B@");
        try {
            channel.Close();
        } catch (const NetworkError& failure) {
            error = failure;
        }
        EXPECT_FALSE(channel.IsOpen());
    }
    done = true;
    EXPECT_EQ(error ? error->Reason() : 0, c.reason);
    if (error) {
        EXPECT_EQ(error->Step(), NetworkStep::Finish);
        EXPECT_EQ(error->Message(),
                  "The printer at " + printer.Address().Text() + " took nothing for 0.3 s");
    }
    EXPECT_GE(gLooks, c.unacknowledged.size());
}

INSTANTIATE_TEST_SUITE_P(
    Printers, NetworkClosingWaitTest,
    testing::Values(AcknowledgeCase{"HasEverything", {0}, 0},
                    AcknowledgeCase{"TakesNothing", {700}, ETIMEDOUT},
                    // 12 looks of 50 ms, twice the stall limit, each with progress.
                    AcknowledgeCase{"TakesSlowly",
                                    {700, 650, 600, 550, 500, 450, 400, 350, 300, 250, 200, 0},
                                    0},
                    AcknowledgeCase{"StopsTaking", {700, 600, 500, 500}, ETIMEDOUT}),
    ByName());

// While a printer that keeps its side open holds unacknowledged bytes, the closing wait's driver
// call carries the time the send fails at (the window counts it down), not the 50 ms of each
// look at the queue.
TEST(NetworkGiveUpTest, TheClosingWaitShowsWhenItGivesUp) {
    std::atomic<bool> done{false};
    LoopbackPrinter printer(KeepsItsSideOpen(done));
    SysCallOverride restore;
    sys().ioctl = [](int, unsigned long, void* value) {
        *static_cast<int*>(value) = 700; // never acknowledged
        return 0;
    };
    std::promise<BoundedCallThread> closing;
    std::thread sender([&] {
        NetworkChannel channel =
            NetworkChannel::Connect(printer.Address(), {.stall = 2s, .closing = 50ms});
        channel.Write("\x1B@");
        closing.set_value(BoundedCallThread::Current());
        EXPECT_TRUE(NetworkErrorOf([&] { channel.Close(); }));
    });
    const BoundedCallThread calls = closing.get_future().get();
    SteadyClock::duration longest{};
    for (int look = 0; look < 40; ++look) {
        std::this_thread::sleep_for(10ms);
        if (const auto deadline = calls.CallDeadline()) {
            longest = std::max(longest, *deadline - SteadyClock::now());
        }
    }
    EXPECT_GT(longest, 1s);
    sender.join();
    done = true;
}

// The printer's status bytes as the closing wait sees them: some always waiting, until then
// (3 s, so that a wait that never looks at what the printer has taken still ends).
Clock::time_point gTalksUntil;
bool gTalkedLast = false;

// A printer that keeps sending status bytes and never ends its side is left once it has
// acknowledged everything, as a silent one is.
TEST(NetworkTalkingPrinterTest, IsLeftOnceItHasEverything) {
    std::atomic<bool> done{false};
    LoopbackPrinter printer(KeepsItsSideOpen(done));
    NetworkChannel channel =
        NetworkChannel::Connect(printer.Address(), {.stall = 5s, .closing = 100ms});
    channel.Write("\x1DVB\x18");
    SysCallOverride restore;
    gTalksUntil = Clock::now() + 3s;
    sys().poll = [](pollfd* fds, nfds_t count, int timeoutMs) {
        if (Clock::now() < gTalksUntil) {
            fds[0].revents = POLLIN;
            return 1;
        }
        return RealSysCalls().poll(fds, count, timeoutMs);
    };
    sys().recv = [](int fd, void* data, size_t size, int flags) -> ssize_t {
        if (Clock::now() < gTalksUntil && (gTalkedLast = !gTalkedLast)) {
            std::memset(data, 0x14, std::min<size_t>(size, 16));
            return static_cast<ssize_t>(std::min<size_t>(size, 16));
        }
        return RealSysCalls().recv(fd, data, size, flags);
    };
    const auto start = Clock::now();
    channel.Close();
    EXPECT_LT(Clock::now() - start, 1s);
    done = true;
}

// The printer takes 100 bytes of the stream and resets while Close() waits for the end.
TEST(NetworkResetTest, ResetBeforeTheEndFailsTheClose) {
    LoopbackPrinter printer([&](int& fd) {
        Bytes taken(100, '\0');
        [[maybe_unused]] const ssize_t n = recv(fd, taken.data(), taken.size(), MSG_WAITALL);
        std::this_thread::sleep_for(100ms);
        CloseAbortively(fd);
    });
    NetworkChannel channel = NetworkChannel::Connect(printer.Address());
    channel.Write(Pattern(1000));
    const auto error = NetworkErrorOf([&] { channel.Close(); });
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Step(), NetworkStep::Finish);
    EXPECT_EQ(error->Message(), "Connection to " + printer.Address().Text() +
                                    " lost while sending: connection reset by the printer");
    EXPECT_FALSE(channel.IsOpen());
}
// ---- letting go without Close()

enum class LetGo { Destroyed, Replaced };

void PrintTo(LetGo way, std::ostream* out) {
    *out << (way == LetGo::Destroyed ? "destroyed" : "replaced by another channel");
}

class NetworkReleaseTest : public testing::TestWithParam<LetGo> {};

// After a failure the channel is let go without Close(): the printer still gets every byte
// written and then a FIN, not a reset, although it sent status bytes that nobody read.
TEST_P(NetworkReleaseTest, EndsWithFinNotReset) {
    Received received;
    LoopbackPrinter printer([&](int& fd) {
        TalkBack(fd, 16);
        received = ReadUntilEnd(fd);
    });
    Received other;
    LoopbackPrinter otherPrinter([&](int& fd) { other = ReadUntilEnd(fd); });
    {
        NetworkChannel channel = NetworkChannel::Connect(printer.Address());
        std::this_thread::sleep_for(50ms); // the status bytes arrive
        channel.Write(Pattern(1000));
        if (GetParam() == LetGo::Replaced) {
            channel = NetworkChannel::Connect(otherPrinter.Address());
            ASSERT_TRUE(printer.WaitServed(1)) << "the replaced connection is still held";
            channel.Write("after");
            channel.Close();
        }
    }
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.end, 0);
    EXPECT_TRUE(received.bytes == Pattern(1000));
    if (GetParam() == LetGo::Replaced) {
        ASSERT_TRUE(otherPrinter.WaitServed(1));
        EXPECT_EQ(other.bytes, "after");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NetworkReleaseTest,
                         testing::Values(LetGo::Destroyed, LetGo::Replaced), [](const auto& info) {
                             return info.param == LetGo::Destroyed ? "Destroyed" : "Replaced";
                         });
} // namespace
