/*
 * Drives NetworkChannel against loopback printers run by LoopbackPrinter, whose handler works on
 * the accepted socket, and checks what arrives and how each stream ends. Connect opens a channel
 * with optional connect, stall and closing limits, Write sends pieces, and Close ends the stream;
 * failures come out as NetworkError with a step, a reason code and a message. Faults are staged by
 * swapping entries of sys() inside a SysCallOverride scope, which puts the real calls back when it
 * ends, so a channel that must meet a fault is created and closed inside that scope. Several cases
 * share global tables and counters that each test resets before use, and printer-side results are
 * read only after WaitServed reports the connection served.
 */
#include "ports/network_channel.h"
#include "ports/network_lookup.h"
#include "tests/support/fake_operator.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Set when the build runs under AddressSanitizer, whose leak checker backs the check at the end of
// the slow-lookup test; GCC reports this through __SANITIZE_ADDRESS__.
#define PT_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the same through __has_feature(address_sanitizer) instead.
#define PT_HAVE_LSAN 1
#endif
#endif
#ifdef PT_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Pieces = std::vector<Bytes>;

// The character chart as the program writes it: 540 bytes in 522 pieces.
Pieces ChartPieces() {
    // Runs the real code-page command into a recording sender, so the tests send exactly the
    // pieces the program would, split as it splits them.
    FakeInputs inputs;
    inputs.port = "COM1";
    RecordingNotice notice;
    RecordingSender sender;
    CommandSet actions(inputs, notice, sender);
    actions.PrintCodePage();
    return sender.pieces;
}

// Concatenates the pieces into the single stream the printer should receive, for comparison with
// what it read.
Bytes Joined(const Pieces& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) {
        all += piece;
    }
    return all;
}

// `size` bytes that run through every value, so that a lost or doubled stretch shows.
Bytes Pattern(size_t size) {
    // Each byte is (7i + i/251) mod 256: i = 1 gives 7, and i = 251 gives 1758 mod 256 = 222, so
    // the i/251 term moves the sequence along every 251 bytes.
    Bytes bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// Gives each piece its own Write call, keeping the program's split instead of one joined buffer.
void SendAll(NetworkChannel& channel, const Pieces& pieces) {
    for (const Bytes& piece : pieces) {
        channel.Write(piece);
    }
}

// The NetworkError that `call` throws; fails the test if it throws none.
template <typename Call> NetworkError ErrorOf(Call call) {
    // The caught error is returned by value, so the test can inspect it after the call has
    // unwound.
    try {
        call();
    } catch (const NetworkError& error) {
        return error;
    }
    // With no throw the test is marked failed but goes on; the placeholder has step Send and
    // reason 0, so later checks report mismatches instead of crashing.
    ADD_FAILURE() << "no NetworkError";
    return NetworkError(NetworkStep::Send, {}, 0);
}

// Text of the port the loopback printer listens on, for building expected messages and URLs.
std::string Port(const LoopbackPrinter& printer) {
    return std::to_string(printer.Port());
}

// Sends the printer's status bytes without waiting.
void TalkBack(int fd, size_t count) {
    // MSG_DONTWAIT keeps the handler from blocking on a full buffer and MSG_NOSIGNAL keeps a gone
    // peer from raising SIGPIPE; the result is ignored because the bytes are only there to be left
    // unread.
    const Bytes status(count, '\x14');
    [[maybe_unused]] const ssize_t sent =
        send(fd, status.data(), status.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void CloseAbortively(int& fd) {
    // Linger on with a zero timeout makes close() drop any queued data and send a reset instead of
    // the usual FIN.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    // The descriptor is taken by reference, so -1 leaves no closed number behind in the caller's
    // variable.
    fd = -1;
}

// ---- bytes arrive exactly

struct DeliveryCase {
    std::string name;
    // Which loopback address family the printer listens on.
    LoopbackPrinter::Family family;
    bool byName; // reach 127.0.0.1 as tcp://localhost, through the name lookup
    // Sent with one Write call per element.
    Pieces pieces;
};

// Lets googletest print just the case name, not the whole piece list, when a parameterised case
// fails.
void PrintTo(const DeliveryCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkDeliveryTest : public testing::TestWithParam<DeliveryCase> {};

// Every byte arrives in order and unchanged, then our FIN: no reset, nothing more.
TEST_P(NetworkDeliveryTest, BytesArriveExactlyThenTheEnd) {
    const DeliveryCase& c = GetParam();
    Received received;
    // The handler runs on the printer side and stores everything it read until the stream ended;
    // received is only read after WaitServed below.
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); }, c.family);
    const NetworkAddress address =
        c.byName ? *ParseNetworkAddress("tcp://localhost:" + Port(printer)) : printer.Address();
    NetworkChannel channel = NetworkChannel::Connect(address);
    SendAll(channel, c.pieces);
    // Close sends our FIN, which is the end that ReadUntilEnd on the printer side reads up to.
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    // Waits until the one connection has been served, so received is complete before it is
    // checked.
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.end, 0) << "the connection did not end with our FIN";
    // Comparing sizes first reports a short or long stream as two counts rather than as a byte
    // dump.
    EXPECT_EQ(received.bytes.size(), Joined(c.pieces).size());
    EXPECT_TRUE(received.bytes == Joined(c.pieces)) << "the bytes differ";
}

// The cases cover both families, the name lookup, control and NUL bytes that must pass untouched,
// and one 8 << 20 = 8,388,608-byte piece that the socket buffers cannot hold at once.
INSTANTIATE_TEST_SUITE_P(
    Streams, NetworkDeliveryTest,
    testing::Values(DeliveryCase{"ChartIpv4", LoopbackPrinter::Family::Ipv4, false, ChartPieces()},
                    DeliveryCase{"ChartIpv6", LoopbackPrinter::Family::Ipv6, false, ChartPieces()},
                    DeliveryCase{"ChartByName", LoopbackPrinter::Family::Ipv4, true, ChartPieces()},
                    DeliveryCase{"FlowControlAndNulBytes",
                                 LoopbackPrinter::Family::Ipv4,
                                 false,
                                 {Bytes(1, '\0'), "\x11", "\x13", Bytes("\x13\0\x11\x1B@\0", 6),
                                  "\x10\x04\x01"}},
                    DeliveryCase{"LargerThanTheSocketBuffers", LoopbackPrinter::Family::Ipv6, false,
                                 Pieces{Pattern(8 << 20)}}),
    ByName());

// ---- the printer's own bytes

// A printer that sends status bytes whenever it can and reads only between its sends: if the
// sender never read them, both sides would wait for each other.
TEST(NetworkTalkBackTest, SendingGoesOnWhileThePrinterTalks) {
    Received received;
    LoopbackPrinter printer([&](int& fd) {
        const timeval bound{5, 0}; // a test that stalls fails instead of hanging
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        // Each round first sends 64 KiB of status and then reads at most 64 KiB, so the printer
        // reads again only after the channel has drained the earlier status.
        const Bytes status(64 << 10, '\x14');
        Bytes chunk(64 << 10, '\0');
        // 4096 rounds of up to 64 KiB allow 256 MiB, far more than the 8 MiB sent, so E2BIG after
        // the loop marks a printer that never saw the end.
        for (int round = 0; round < 4096; ++round) {
            if (send(fd, status.data(), status.size(), 0) < 0) {
                received.end = errno;
                return;
            }
            const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
            // Zero from recv is the channel's FIN and ends with end = 0; a negative count keeps
            // errno.
            if (n <= 0) {
                received.end = n == 0 ? 0 : errno;
                return;
            }
            received.bytes.append(chunk, 0, static_cast<size_t>(n));
        }
        received.end = E2BIG;
    });
    NetworkChannel channel =
        NetworkChannel::Connect(printer.Address(), {.connect = 3s, .stall = 2s, .closing = 2s});
    const Bytes data = Pattern(8 << 20);
    // 8 MiB in 64 KiB slices is 128 Write calls; substr on a string_view slices without copying
    // and clips the last slice to what is left.
    for (size_t at = 0; at < data.size(); at += 64 << 10) {
        channel.Write(std::string_view(data).substr(at, 64 << 10));
    }
    channel.Close();
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.end, 0);
    // On mismatch the count received against the 8,388,608 sent shows how far the stream got.
    EXPECT_TRUE(received.bytes == data) << received.bytes.size() << " of " << data.size();
}

// ---- the printer leaves

struct LeavingCase {
    std::string name;
    bool abortive;                   // the printer resets instead of closing
    std::vector<int> reasons;        // what our next writes may meet
    std::string messageAfterAddress; // the message after "Connection to 127.0.0.1:PORT"
};

void PrintTo(const LeavingCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkPrinterLeavesTest : public testing::TestWithParam<LeavingCase> {
protected:
    // Puts SIGPIPE back to its default, which ends the process, so a send lacking MSG_NOSIGNAL
    // cannot pass unnoticed; the handler found is kept for TearDown.
    void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_DFL); }
    // Restores the handler that was in place before this test.
    void TearDown() override { std::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int) = SIG_DFL;
};

// The printer takes 100 bytes and goes. A later write fails with the "lost" message; with
// SIGPIPE at its default, a send without MSG_NOSIGNAL would have ended the test program.
TEST_P(NetworkPrinterLeavesTest, LaterWriteFailsWithoutSigpipe) {
    const LeavingCase& c = GetParam();
    LoopbackPrinter printer([&](int& fd) {
        // MSG_WAITALL waits for all of the first 100 bytes before the printer leaves.
        Bytes taken(100, '\0');
        [[maybe_unused]] const ssize_t n = recv(fd, taken.data(), taken.size(), MSG_WAITALL);
        // Only the Resets case ends with a reset; otherwise the handler just returns.
        if (c.abortive) {
            CloseAbortively(fd);
        }
    });
    NetworkChannel channel = NetworkChannel::Connect(printer.Address());
    // Matches the 100 bytes the printer waits for, so it leaves only after taking all of them.
    channel.Write(Pattern(100));
    ASSERT_TRUE(printer.WaitServed(1));
    const NetworkError error = ErrorOf([&] {
        // The first write after a plain close may still be taken by the kernel; the printer's
        // answer to it ends the connection.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // 200 writes of 64 bytes with 5 ms pauses give the failure about a second to show; if
            // none throws, ErrorOf fails the test.
            channel.Write(Pattern(64));
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_EQ(error.Step(), NetworkStep::Send);
    // A plain close may surface as either EPIPE or ECONNRESET, so the reason is checked against
    // the case's set.
    EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), error.Reason()), c.reasons.end())
        << error.Reason();
    // With one possible reason the whole message is fixed; with several, its tail names whichever
    // reason came, so only the common prefix is compared.
    if (c.reasons.size() == 1) {
        EXPECT_EQ(error.Message(),
                  "Connection to 127.0.0.1:" + Port(printer) + c.messageAfterAddress);
    } else {
        EXPECT_TRUE(error.Message().starts_with("Connection to 127.0.0.1:" + Port(printer) +
                                                c.messageAfterAddress))
            << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NetworkPrinterLeavesTest,
    testing::Values(LeavingCase{"Closes", false, {EPIPE, ECONNRESET}, " lost while sending: "},
                    LeavingCase{"Resets",
                                true,
                                {ECONNRESET},
                                " lost while sending: connection reset by the printer"}),
    ByName());

// ---- connecting

// A listener whose queue of connections waiting to be accepted is full: a further connect
// gets no answer at all.
class FullBacklog {
public:
    FullBacklog() {
        // The port stays zero, so bind lets the kernel pick a free loopback port, which
        // getsockname then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        // Backlog 0 and no accept() ever: the filler's connection takes the only place in the
        // queue.
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The filler completes its handshake into the queue without being accepted, which leaves
        // no room for the channel's connect.
        if (connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            ADD_FAILURE() << "the connection that fills the queue failed";
        }
    }
    ~FullBacklog() {
        // The filler is closed before the listener that holds its queued connection.
        close(filler_);
        close(listener_);
    }
    NetworkAddress Address() const { return {"127.0.0.1", port_, true}; }

private:
    int listener_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
};

struct ConnectFault {
    std::string name;
    std::string (*address)(); // made when the test runs
    // The errno-style code the error must carry.
    int reason;
    std::string message; // "{}" stands for the address text
};

void PrintTo(const ConnectFault& c, std::ostream* out) {
    *out << c.name;
}

class NetworkConnectFaultTest : public testing::TestWithParam<ConnectFault> {};

TEST_P(NetworkConnectFaultTest, FailsAtOnceWithItsReason) {
    const ConnectFault& c = GetParam();
    // Dereferences the parsed result, so each case's address text must parse.
    const NetworkAddress address = *ParseNetworkAddress(c.address());
    const NetworkError error = ErrorOf([&] { NetworkChannel::Connect(address); });
    EXPECT_EQ(error.Step(), NetworkStep::Connect);
    EXPECT_EQ(error.Reason(), c.reason);
    std::string message = c.message;
    // Each expected message must contain {}: otherwise find returns npos and replace throws
    // std::out_of_range.
    message.replace(message.find("{}"), 2, address.Text());
    EXPECT_EQ(error.Message(), message);
    // The error keeps the address it was given, not only its text.
    EXPECT_EQ(error.Address(), address);
}

// The unknown-zone case names an interface this computer does not have, which must come out as
// ENODEV with a message naming it.
INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkConnectFaultTest,
    testing::Values(
        ConnectFault{"NothingListens",
                     [] { return "127.0.0.1:" + std::to_string(ClosedLoopbackPort()); },
                     ECONNREFUSED,
                     "Cannot connect to {}: connection refused (the printer may be serving "
                     "another connection, or nothing listens on that port)"},
        ConnectFault{"UnknownZone", [] { return std::string("[fe80::1%nosuch0]:9100"); }, ENODEV,
                     "Cannot connect to {}: this computer has no network interface nosuch0"}),
    ByName());

TEST(NetworkConnectTest, NoAnswerTimesOutWithinItsLimit) {
    FullBacklog listener;
    const auto start = Clock::now();
    // The 300 ms limit appears in the message as 0.3 s; elapsed must reach the limit and stay
    // below it plus 2 s of slack.
    const NetworkError error =
        ErrorOf([&] { NetworkChannel::Connect(listener.Address(), {.connect = 300ms}); });
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(error.Reason(), ETIMEDOUT);
    EXPECT_EQ(error.Message(), "Cannot connect to " + listener.Address().Text() +
                                   ": no answer within 0.3 s (check the address, the cable and "
                                   "that the printer is on)");
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 300ms + 2s) << "the limit did not hold";
}

TEST(NetworkConnectTest, CancellationEndsTheWaitAtOnce) {
    FullBacklog listener;
    // A handle to this test thread, on which Connect runs, so another thread can cancel its wait.
    const BoundedCallThread self = BoundedCallThread::Current();
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        // Cancels after 100 ms, long before the 20 s connect limit would end the wait.
        self.Cancel();
    });
    const auto start = Clock::now();
    const NetworkError error =
        ErrorOf([&] { NetworkChannel::Connect(listener.Address(), {.connect = 20s}); });
    const auto elapsed = Clock::now() - start;
    canceller.join();
    // Cleared after the join, so the cancel request on this thread does not reach later code run
    // on it.
    self.ClearCancel();
    EXPECT_EQ(error.Reason(), ECANCELED);
    EXPECT_EQ(error.Message(), "Sending to " + listener.Address().Text() + " was cancelled");
    // Far below the 20 s limit, so the wait ended through cancellation.
    EXPECT_LT(elapsed, 5s);
}

// ---- finding names

// RFC 6761 keeps .invalid from ever resolving; without a network the lookup may instead fail
// for want of a name service, at once or at the limit.
TEST(NetworkNameTest, InvalidNameIsNotFoundWithinTheLimit) {
    const NetworkAddress address = *ParseNetworkAddress("tcp://printer-test.invalid");
    const auto start = Clock::now();
    const NetworkError error =
        ErrorOf([&] { NetworkChannel::Connect(address, {.connect = 1500ms}); });
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(error.Step(), NetworkStep::FindName);
    // ENOENT when the name service reports the name absent; EAGAIN or ETIMEDOUT when no name
    // service answers.
    EXPECT_TRUE(error.Reason() == ENOENT || error.Reason() == EAGAIN || error.Reason() == ETIMEDOUT)
        << error.Message();
    EXPECT_TRUE(
        error.Message().starts_with("Cannot find the network printer printer-test.invalid: "))
        << error.Message();
    EXPECT_LT(elapsed, 1500ms + 2s);
}

// A lookup that outlasts the limit is left behind: the send fails at the limit, and the
// lookup ends on its own later and frees what it found.
TEST(NetworkNameTest, SlowLookupIsLeftBehindAtTheLimit) {
    // Taken before the override, so only the lookup started here is waited for below.
    const int runningBefore = NameLookupsRunning();
    std::optional<NetworkError> error;
    Clock::duration elapsed{};
    {
        // Restores the real system calls when the block ends, while the abandoned lookup is still
        // in its two-second sleep.
        SysCallOverride restore;
        sys().getaddrinfo = [](const char* host, const char* service, const addrinfo* hints,
                               addrinfo** result) {
            // Two seconds against a 100 ms limit keeps the lookup running long after Connect gives
            // up.
            std::this_thread::sleep_for(2s);
            // After the sleep the real lookup runs, so the result it allocates must be freed by
            // the lookup itself.
            return RealSysCalls().getaddrinfo(host, service, hints, result);
        };
        const auto start = Clock::now();
        error = ErrorOf([] {
            NetworkChannel::Connect(*ParseNetworkAddress("tcp://localhost:9"), {.connect = 100ms});
        });
        elapsed = Clock::now() - start;
    }
    EXPECT_EQ(error->Step(), NetworkStep::FindName);
    EXPECT_EQ(error->Message(), "Cannot find the network printer localhost: no answer from the "
                                "name service within 0.1 s (check this computer's network "
                                "settings, or give the printer's IP address)");
    EXPECT_GE(elapsed, 100ms);
    // 1500 ms is below the 2 s sleep, so the send cannot have waited for the lookup.
    EXPECT_LT(elapsed, 1500ms) << "the send waited for the lookup";
    const auto until = Clock::now() + 10s;
    // Polls every 10 ms for up to 10 s until the abandoned lookup has finished.
    while (NameLookupsRunning() > runningBefore && Clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(NameLookupsRunning(), runningBefore) << "the lookup never ended";
#ifdef PT_HAVE_LSAN
    // Runs a leak check now while the process goes on; a nonzero result counts a leak from the
    // abandoned lookup as a failure.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the abandoned lookup leaked";
#endif
}

// ---- the end of the stream

struct SlowReaderCase {
    std::string name;
    // The closing limit given to Connect for this case.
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
    // Reads at most 4096 bytes at a time with a 2 ms pause and one status byte each: 384 KiB takes
    // at least 96 reads, so about 192 ms of pauses.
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
    // Within the limit the channel ends with its FIN; past it, a reset may follow once the printer
    // has every byte.
    if (c.endsWithOurFin) {
        EXPECT_EQ(received.end, 0);
    } else {
        EXPECT_TRUE(received.end == 0 || received.end == ECONNRESET) << received.end;
    }
}

// 20 ms is far below the roughly 192 ms the printer spends reading, so the second case runs past
// its closing limit.
INSTANTIATE_TEST_SUITE_P(Limits, NetworkSlowReaderTest,
                         testing::Values(SlowReaderCase{"WithinTheClosingLimit", 5s, true},
                                         SlowReaderCase{"PastTheClosingLimit", 20ms, false}),
                         ByName());

// What the printer has not yet acknowledged, as the closing wait sees it, per look.
std::vector<int> gUnacknowledged;
// Counts calls to the ioctl override; checked afterwards to show every listed value was used.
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
    LoopbackPrinter printer([&](int& fd) {
        // Reads our write and FIN, then keeps the socket open for up to 5 s or until done is set.
        ReadUntilEnd(fd, {.wait = 5s});
        for (int i = 0; i < 500 && !done; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    });
    // Reset for each case, since the globals outlive it.
    gUnacknowledged = c.unacknowledged;
    gLooks = 0;
    std::optional<NetworkError> error;
    {
        SysCallOverride restore;
        // Each ioctl through the seam in this block reports the next listed count, whatever the
        // request; past the list, min() repeats the last one. For StopsTaking the looks give 700,
        // 600, 500, 500 and then 500 on, so progress stops after the third look.
        sys().ioctl = [](int, unsigned long, void* value) {
            *static_cast<int*>(value) =
                gUnacknowledged[std::min(gLooks++, gUnacknowledged.size() - 1)];
            return 0;
        };
        NetworkChannel channel =
            NetworkChannel::Connect(printer.Address(), {.stall = 300ms, .closing = 50ms});
        // Two bytes are enough, because the override, not the socket, decides what seems
        // unacknowledged.
        channel.Write("\x1B@");
        try {
            channel.Close();
        } catch (const NetworkError& failure) {
            error = failure;
        }
        // Close() leaves the channel shut whether it succeeded or threw.
        EXPECT_FALSE(channel.IsOpen());
    }
    // Set only once the channel is gone, so the printer held its side open through the whole
    // Close().
    done = true;
    // Success maps to reason 0, so one comparison covers both outcomes.
    EXPECT_EQ(error ? error->Reason() : 0, c.reason);
    if (error) {
        EXPECT_EQ(error->Step(), NetworkStep::Finish);
        EXPECT_EQ(error->Message(),
                  "The printer at " + printer.Address().Text() + " took nothing for 0.3 s");
    }
    // Close() must have looked at least once per listed value.
    EXPECT_GE(gLooks, c.unacknowledged.size());
}

// A constant 700, as in TakesNothing, never shrinks, so the stall limit runs out.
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

TEST(NetworkStallTest, PrinterThatTakesNothingFailsTheWrite) {
    std::atomic<bool> done{false};
    LoopbackPrinter printer(
        [&](int&) {
            // Never reads; only holds the connection for up to 5 s or until done.
            for (int i = 0; i < 500 && !done; ++i) {
                std::this_thread::sleep_for(10ms);
            }
        },
        LoopbackPrinter::Family::Ipv4, 8192);
    NetworkChannel channel = NetworkChannel::Connect(printer.Address(), {.stall = 300ms});
    const auto start = Clock::now();
    // 16 MiB cannot fit into the buffers of a printer that reads nothing, so Write waits until the
    // 300 ms stall limit ends it.
    const NetworkError error = ErrorOf([&] { channel.Write(Pattern(16 << 20)); });
    const auto stalled = Clock::now() - start;
    done = true;
    EXPECT_EQ(error.Step(), NetworkStep::Send);
    EXPECT_EQ(error.Reason(), ETIMEDOUT);
    EXPECT_EQ(error.Message(),
              "The printer at " + printer.Address().Text() + " took nothing for 0.3 s");
    EXPECT_GE(stalled, 300ms);
    EXPECT_TRUE(channel.IsOpen()) << "a failed write leaves the channel to its owner";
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
    // 1000 bytes, of which the printer reads only the first 100 before its reset.
    channel.Write(Pattern(1000));
    const NetworkError error = ErrorOf([&] { channel.Close(); });
    EXPECT_EQ(error.Step(), NetworkStep::Finish);
    EXPECT_EQ(error.Message(), "Connection to " + printer.Address().Text() +
                                   " lost while sending: connection reset by the printer");
    // A failed Close() still leaves the channel shut, unlike the failed Write in the stall test.
    EXPECT_FALSE(channel.IsOpen());
}

// ---- letting go without Close()

enum class LetGo { Destroyed, Replaced };

class NetworkReleaseTest : public testing::TestWithParam<LetGo> {};

// After a failure the channel is let go without Close(): the printer still gets every byte
// written and then a FIN, not a reset, although it sent status bytes that nobody read.
TEST_P(NetworkReleaseTest, EndsWithFinNotReset) {
    Received received;
    LoopbackPrinter printer([&](int& fd) {
        // 16 status bytes the channel never reads; closing a socket with unread input usually
        // makes the kernel send a reset instead of a FIN.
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
            // Assigning a new channel must end the old connection; WaitServed checks that before
            // the new one is used.
            channel = NetworkChannel::Connect(otherPrinter.Address());
            ASSERT_TRUE(printer.WaitServed(1)) << "the replaced connection is still held";
            channel.Write("after");
            channel.Close();
        }
    }
    // For Destroyed, leaving the block above is what ended the connection.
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
                             // Names the two cases in googletest's output.
                             return info.param == LetGo::Destroyed ? "Destroyed" : "Replaced";
                         });

// ---- faults of the system calls

std::atomic<int> gSendCalls{0};
std::atomic<bool> gSignalAllowed{false};

// Passes through to the real send, counting each call and noting if any call lacked MSG_NOSIGNAL.
ssize_t CountedSend(int fd, const void* data, size_t size, int flags) {
    ++gSendCalls;
    // Once set, the flag stays set for the rest of the test.
    gSignalAllowed = gSignalAllowed || (flags & MSG_NOSIGNAL) == 0;
    return RealSysCalls().send(fd, data, size, flags);
}

struct SendFault {
    std::string name;
    // Replaces sys().send while the channel runs.
    ssize_t (*send)(int fd, const void* data, size_t size, int flags);
};

void PrintTo(const SendFault& c, std::ostream* out) {
    *out << c.name;
}

class NetworkSendFaultTest : public testing::TestWithParam<SendFault> {};

// Short sends, interruptions and a full queue change nothing in what arrives.
TEST_P(NetworkSendFaultTest, StreamArrivesUnchanged) {
    Received received;
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); });
    const Pieces pieces = ChartPieces();
    gSendCalls = 0;
    gSignalAllowed = false;
    {
        SysCallOverride restore;
        // Set before Connect, so every send this channel makes goes through the fault.
        sys().send = GetParam().send;
        NetworkChannel channel = NetworkChannel::Connect(printer.Address());
        SendAll(channel, pieces);
        channel.Close();
    }
    ASSERT_TRUE(printer.WaitServed(1));
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(ToHex(received.bytes), ToHex(Joined(pieces)));
    EXPECT_EQ(received.end, 0);
    // The count, bumped by the faults and by CountedSend, must end above the chart's 522 pieces.
    EXPECT_GT(gSendCalls, 522);
    EXPECT_FALSE(gSignalAllowed) << "a send without MSG_NOSIGNAL";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkSendFaultTest,
    testing::Values(SendFault{"OneByteAtATime",
                              [](int fd, const void* data, size_t, int flags) {
                                  // Offers only one byte per call, so the channel must send the
                                  // rest again: the chart's 540 bytes need at least 540 calls.
                                  return CountedSend(fd, data, 1, flags);
                              }},
                    SendFault{"InterruptedEveryOtherCall",
                              [](int fd, const void* data, size_t size, int flags) -> ssize_t {
                                  if (gSendCalls++ % 2 == 0) {
                                      errno = EINTR;
                                      return -1;
                                  }
                                  return CountedSend(fd, data, size, flags);
                              }},
                    SendFault{"QueueFullEveryOtherCall",
                              [](int fd, const void* data, size_t size, int flags) -> ssize_t {
                                  if (gSendCalls++ % 2 == 0) {
                                      errno = EAGAIN;
                                      return -1;
                                  }
                                  return CountedSend(fd, data, size, flags);
                              }}),
    ByName());

// ---- the messages

struct MessageCase {
    std::string name;
    NetworkStep step;
    std::string address;
    int reason;
    std::string connectedTo;
    std::chrono::milliseconds limit;
    std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkMessageTest : public testing::TestWithParam<MessageCase> {};

// The texts a technician reads: one line each, no final full stop (the error box adds it).
TEST_P(NetworkMessageTest, NamesTheAddressAndTheReason) {
    const MessageCase& c = GetParam();
    const NetworkAddress address = *ParseNetworkAddress(c.address);
    // Builds the error directly, with no network, to check the text alone.
    const NetworkError error(c.step, address, c.reason, c.connectedTo, c.limit);
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_EQ(error.Message().find('\n'), std::string::npos);
    EXPECT_NE(error.Message().back(), '.');
    EXPECT_EQ(error.Address(), address);
    EXPECT_EQ(error.Reason(), c.reason);
    EXPECT_EQ(error.ConnectedTo(), c.connectedTo);
}

using enum NetworkStep;

INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkMessageTest,
    testing::Values(
        MessageCase{"Refused", Connect, "127.0.0.1", ECONNREFUSED, "", 3s,
                    "Cannot connect to 127.0.0.1:9100: connection refused (the printer may be "
                    "serving another connection, or nothing listens on that port)"},
        MessageCase{"NoAnswer", Connect, "10.0.0.7", ETIMEDOUT, "", 3s,
                    "Cannot connect to 10.0.0.7:9100: no answer within 3 s (check the address, "
                    "the cable and that the printer is on)"},
        MessageCase{"NamedRefused", Connect, "tcp://printer.local", ECONNREFUSED, "192.168.1.50",
                    3s,
                    "Cannot connect to printer.local:9100 at 192.168.1.50: connection refused "
                    "(the printer may be serving another connection, or nothing listens on that "
                    "port)"},
        MessageCase{"NoRoute", Connect, "[fe80::7]:9101", EHOSTUNREACH, "", 3s,
                    "Cannot connect to [fe80::7]:9101: the printer cannot be reached (check the "
                    "address, the cable and that the printer is on)"},
        MessageCase{"NoNetwork", Connect, "10.0.0.7", ENETUNREACH, "", 3s,
                    "Cannot connect to 10.0.0.7:9100: no network of this computer leads there "
                    "(check the address and this computer's network settings)"},
        MessageCase{"OtherConnectReason", Connect, "10.0.0.7", EACCES, "", 3s,
                    "Cannot connect to 10.0.0.7:9100: permission denied"},
        MessageCase{"NameNotFound", FindName, "tcp://printer.local", ENOENT, "", 3s,
                    "Cannot find the network printer printer.local: name not found"},
        MessageCase{"NameServiceUnreachable", FindName, "tcp://printer.local", EAGAIN, "", 3s,
                    "Cannot find the network printer printer.local: the name service cannot be "
                    "reached (check this computer's network settings, or give the printer's IP "
                    "address)"},
        MessageCase{"NameServiceSilent", FindName, "tcp://printer.local", ETIMEDOUT, "", 3s,
                    "Cannot find the network printer printer.local: no answer from the name "
                    "service within 3 s (check this computer's network settings, or give the "
                    "printer's IP address)"},
        MessageCase{"Reset", Send, "127.0.0.1", ECONNRESET, "", 10s,
                    "Connection to 127.0.0.1:9100 lost while sending: connection reset by the "
                    "printer"},
        MessageCase{"ClosedByPrinter", Send, "tcp://printer.local", EPIPE, "192.168.1.50", 10s,
                    "Connection to printer.local:9100 at 192.168.1.50 lost while sending: the "
                    "printer closed the connection"},
        MessageCase{"TookNothing", Send, "127.0.0.1", ETIMEDOUT, "", 10s,
                    "The printer at 127.0.0.1:9100 took nothing for 10 s"},
        MessageCase{"TookNothingAtTheEnd", Finish, "[::1]", ETIMEDOUT, "", 2500ms,
                    "The printer at [::1]:9100 took nothing for 2.5 s"},
        MessageCase{"Cancelled", Send, "127.0.0.1", ECANCELED, "", 10s,
                    "Sending to 127.0.0.1:9100 was cancelled"}),
    ByName());

} // namespace
