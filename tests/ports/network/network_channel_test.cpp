// SPDX-License-Identifier: MIT
#include "ports/network/network_channel.h"
#include "tests/support/fake_operator.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Pieces = std::vector<Bytes>;

// One Write per piece, in order, so each case controls how the stream is cut before it reaches the
// channel.
void SendAll(NetworkChannel& channel, const Pieces& pieces) {
    for (const Bytes& piece : pieces) {
        channel.Write(piece);
    }
}

std::string Port(const LoopbackPrinter& printer) {
    return std::to_string(printer.Port());
}

// ---- bytes arrive exactly

struct DeliveryCase {
    // Test name shown by PrintTo and ByName().
    std::string name;
    // Address family the loopback printer listens on.
    LoopbackPrinter::Family family;
    bool byName; // reach 127.0.0.1 as tcp://localhost, through the name lookup
    // Written one Write each; the printer must receive them joined.
    Pieces pieces;
};

void PrintTo(const DeliveryCase& c, std::ostream* out) {
    *out << c.name;
}

// Parameterized over DeliveryCase rows.
class NetworkDeliveryTest : public testing::TestWithParam<DeliveryCase> {};

// Every byte arrives in order and unchanged, then our FIN: no reset, nothing more.
TEST_P(NetworkDeliveryTest, BytesArriveExactlyThenTheEnd) {
    const DeliveryCase& c = GetParam();
    Received received;
    // The behaviour runs on the printer's side and stores what it read, including how the
    // connection ended.
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); }, c.family);
    const NetworkAddress address =
        c.byName ? *ParseNetworkAddress("tcp://localhost:" + Port(printer)) : printer.Address();
    NetworkChannel channel = NetworkChannel::Connect(address);
    SendAll(channel, c.pieces);
    // Close() must send all bytes and end our side; IsOpen() is false afterwards.
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    // Waits for one served connection before reading received, which the printer's side writes.
    ASSERT_TRUE(printer.WaitServed(1));
    // end 0 means the printer saw an orderly end of stream, not an error such as a reset.
    EXPECT_EQ(received.end, 0) << "the connection did not end with our FIN";
    // The size check comes first so a short stream reports lengths; the content check uses
    // EXPECT_TRUE so a mismatch does not print megabytes.
    EXPECT_EQ(received.bytes.size(), Joined(c.pieces).size());
    EXPECT_TRUE(received.bytes == Joined(c.pieces)) << "the bytes differ";
}

// 0x11 and 0x13 are the XON and XOFF codes sent as plain data; the length 6 keeps the NULs inside
// that literal. 8 << 20 is 8 MiB.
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
    // The printer fills this on its side: every byte it read and how it stopped.
    Received received;
    LoopbackPrinter printer([&](int& fd) {
        // SO_SNDTIMEO makes a send that cannot progress for 5 s fail with an errno, which then
        // becomes end.
        const timeval bound{5, 0}; // a test that stalls fails instead of hanging
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        // Each round first sends 64 KiB of status bytes, then reads up to 64 KiB.
        const Bytes status(64 << 10, '\x14');
        Bytes chunk(64 << 10, '\0');
        // 4096 rounds could read up to 256 MiB, far above the 8 MiB sent, so running out of rounds
        // means the stream never ended.
        for (int round = 0; round < 4096; ++round) {
            if (send(fd, status.data(), status.size(), 0) < 0) {
                received.end = errno;
                return;
            }
            const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
            if (n <= 0) {
                // recv returning 0 is the orderly end and counts as success; a negative result
                // keeps the errno.
                received.end = n == 0 ? 0 : errno;
                return;
            }
            received.bytes.append(chunk, 0, static_cast<size_t>(n));
        }
        // E2BIG marks running out of rounds, and fails the end check below.
        received.end = E2BIG;
    });
    NetworkChannel channel =
        NetworkChannel::Connect(printer.Address(), {.connect = 3s, .stall = 2s, .closing = 2s});
    const Bytes data = Pattern(8 << 20);
    // Sends 8 MiB in 64 KiB slices, 128 writes; substr clamps the last slice to what remains.
    for (size_t at = 0; at < data.size(); at += 64 << 10) {
        channel.Write(std::string_view(data).substr(at, 64 << 10));
    }
    channel.Close();
    ASSERT_TRUE(printer.WaitServed(1));
    EXPECT_EQ(received.end, 0);
    // The byte count is printed instead of the data when the stream differs.
    EXPECT_TRUE(received.bytes == data) << received.bytes.size() << " of " << data.size();
}

// ---- the printer leaves

struct LeavingCase {
    std::string name;
    // When true the printer resets the connection after its 100 bytes instead of just returning.
    bool abortive;                   // the printer resets instead of closing
    // Each errno the failed write may carry; more than one when the kernel's timing decides.
    std::vector<int> reasons;        // what our next writes may meet
    // Compared exactly when reasons has one entry, otherwise as a prefix of the message.
    std::string messageAfterAddress; // the message after "Connection to 127.0.0.1:PORT"
};

void PrintTo(const LeavingCase& c, std::ostream* out) {
    *out << c.name;
}

// Restores the default SIGPIPE action around each case, so a send that raises SIGPIPE would end
// the test program.
class NetworkPrinterLeavesTest : public testing::TestWithParam<LeavingCase> {
protected:
    // std::signal returns the earlier handler, kept here so TearDown can put it back.
    void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_DFL); }
    void TearDown() override { std::signal(SIGPIPE, previous_); }

private:
    // SIG_DFL until SetUp stores the handler found there.
    void (*previous_)(int) = SIG_DFL;
};

// The printer takes 100 bytes and goes. A later write fails with the "lost" message; with
// SIGPIPE at its default, a send without MSG_NOSIGNAL would have ended the test program.
TEST_P(NetworkPrinterLeavesTest, LaterWriteFailsWithoutSigpipe) {
    const LeavingCase& c = GetParam();
    LoopbackPrinter printer([&](int& fd) {
        Bytes taken(100, '\0');
        // MSG_WAITALL blocks until all 100 bytes are in, or the connection ends or fails.
        [[maybe_unused]] const ssize_t n = recv(fd, taken.data(), taken.size(), MSG_WAITALL);
        if (c.abortive) {
            CloseAbortively(fd);
        }
    });
    NetworkChannel channel = NetworkChannel::Connect(printer.Address());
    // Fits the 100 bytes the printer takes, so this write succeeds.
    channel.Write(Pattern(100));
    ASSERT_TRUE(printer.WaitServed(1));
    // Keeps writing 64 bytes every 5 ms, at most 200 times, about 1 s; NetworkErrorOf captures the
    // first NetworkError thrown.
    const auto error = NetworkErrorOf([&] {
        // The first write after a plain close may still be taken by the kernel; the printer's
        // answer to it ends the connection.
        for (int attempt = 0; attempt < 200; ++attempt) {
            channel.Write(Pattern(64));
            std::this_thread::sleep_for(5ms);
        }
    });
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Step(), NetworkStep::Send);
    // The errno must be one of the case's reasons; the found one is printed otherwise.
    EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), error->Reason()), c.reasons.end())
        << error->Reason();
    // With EPIPE or ECONNRESET possible the text after ": " varies, so only the known start is
    // checked.
    if (c.reasons.size() == 1) {
        EXPECT_EQ(error->Message(),
                  "Connection to 127.0.0.1:" + Port(printer) + c.messageAfterAddress);
    } else {
        EXPECT_TRUE(error->Message().starts_with("Connection to 127.0.0.1:" + Port(printer) +
                                                 c.messageAfterAddress))
            << error->Message();
    }
}

// Closes allows EPIPE or ECONNRESET; Resets allows only ECONNRESET and its full message.
INSTANTIATE_TEST_SUITE_P(
    Ways, NetworkPrinterLeavesTest,
    testing::Values(LeavingCase{"Closes", false, {EPIPE, ECONNRESET}, " lost while sending: "},
                    LeavingCase{"Resets",
                                true,
                                {ECONNRESET},
                                " lost while sending: connection reset by the printer"}),
    ByName());

// ---- a printer that takes nothing

TEST(NetworkStallTest, PrinterThatTakesNothingFailsTheWrite) {
    // Ends the printer's idle loop early; it is set only after the error has been timed.
    std::atomic<bool> done{false};
    LoopbackPrinter printer(
        [&](int&) {
            // Never reads and keeps the connection open up to 500 × 10 ms = 5 s, or until done.
            for (int i = 0; i < 500 && !done; ++i) {
                std::this_thread::sleep_for(10ms);
            }
        },
        LoopbackPrinter::Family::Ipv4, 8192);
    // Only the stall limit is changed, to 300 ms.
    NetworkChannel channel = NetworkChannel::Connect(printer.Address(), {.stall = 300ms});
    const auto start = Clock::now();
    // 16 MiB cannot all be taken by a printer that never reads, so the write must hit the stall
    // limit.
    const auto error = NetworkErrorOf([&] { channel.Write(Pattern(16 << 20)); });
    ASSERT_TRUE(error) << "no NetworkError";
    // Measured before done is set, so the printer's lifetime does not count.
    const auto stalled = Clock::now() - start;
    done = true;
    EXPECT_EQ(error->Step(), NetworkStep::Send);
    EXPECT_EQ(error->Reason(), ETIMEDOUT);
    // 300 ms is written in the message as 0.3 s.
    EXPECT_EQ(error->Message(),
              "The printer at " + printer.Address().Text() + " took nothing for 0.3 s");
    EXPECT_GE(stalled, 300ms);
    // The failed write leaves the channel open; closing it is up to its owner.
    EXPECT_TRUE(channel.IsOpen()) << "a failed write leaves the channel to its owner";
}

// ---- faults of the system calls

std::atomic<int> gSendCalls{0};
// Sticky: once any send has lacked MSG_NOSIGNAL it stays true for the rest of the case.
std::atomic<bool> gSignalAllowed{false};

// Counts each call that reaches the real send, notes whether signals were allowed, then forwards
// the call unchanged.
ssize_t CountedSend(int fd, const void* data, size_t size, int flags) {
    ++gSendCalls;
    gSignalAllowed = gSignalAllowed || (flags & MSG_NOSIGNAL) == 0;
    return RealSysCalls().send(fd, data, size, flags);
}

// One way the send system call misbehaves, named for the test instance.
struct SendFault {
    std::string name;
    // Put in place of sys().send for the whole case.
    ssize_t (*send)(int fd, const void* data, size_t size, int flags);
};

void PrintTo(const SendFault& c, std::ostream* out) {
    *out << c.name;
}

class NetworkSendFaultTest : public testing::TestWithParam<SendFault> {};

// Short sends, interruptions and a full queue change nothing in what arrives.
TEST_P(NetworkSendFaultTest, StreamArrivesUnchanged) {
    // The printer reads the whole stream and records how it ended.
    Received received;
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); });
    const Pieces pieces = ChartPieces();
    // Both globals are reset because the instances share them.
    gSendCalls = 0;
    gSignalAllowed = false;
    {
        // The override, the connection, the writes and Close() all sit in this block, so every
        // send of the stream goes through the faulty replacement.
        SysCallOverride restore;
        sys().send = GetParam().send;
        NetworkChannel channel = NetworkChannel::Connect(printer.Address());
        SendAll(channel, pieces);
        channel.Close();
    }
    ASSERT_TRUE(printer.WaitServed(1));
    // Compared as hex so a mismatch prints readable bytes.
    EXPECT_EQ(ToHex(received.bytes), ToHex(Joined(pieces)));
    EXPECT_EQ(received.end, 0);
    // The count covers calls made by the faulty wrappers as well as the real sends.
    EXPECT_GT(gSendCalls, 522);
    // Each send the channel makes must pass MSG_NOSIGNAL.
    EXPECT_FALSE(gSignalAllowed) << "a send without MSG_NOSIGNAL";
}

// Each fault passes control to CountedSend for the calls it lets through.
INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkSendFaultTest,
    testing::Values(SendFault{"OneByteAtATime",
                              [](int fd, const void* data, size_t, int flags) {
                                  // Passes a size of 1, so every send is short and the channel
                                  // must send the rest itself.
                                  return CountedSend(fd, data, 1, flags);
                              }},
                    SendFault{"InterruptedEveryOtherCall",
                              [](int fd, const void* data, size_t size, int flags) -> ssize_t {
                                  if (gSendCalls++ % 2 == 0) {
                                      // A faked call fails with EINTR, which the channel has to
                                      // retry without losing or repeating bytes.
                                      errno = EINTR;
                                      return -1;
                                  }
                                  return CountedSend(fd, data, size, flags);
                              }},
                    SendFault{"QueueFullEveryOtherCall",
                              [](int fd, const void* data, size_t size, int flags) -> ssize_t {
                                  if (gSendCalls++ % 2 == 0) {
                                      // A faked call fails with EAGAIN, as a full send queue
                                      // would, and the channel has to wait and try again.
                                      errno = EAGAIN;
                                      return -1;
                                  }
                                  return CountedSend(fd, data, size, flags);
                              }}),
    ByName());
} // namespace
