// SPDX-License-Identifier: MIT
// virtual-printer --listen: a network receipt printer on the loopback interface.
#include "tests/support/fake_operator.h"
#include "tests/tools/printer_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A connection to the printer's port on 127.0.0.1 (or ::1); closed when it goes.
class Client {
public:
    // Connects once, in the constructor, with a blocking connect; if socket fails, fd_ stays -1,
    // connect on it fails, and Connected() reports false, so callers must check it before relying
    // on the descriptor.
    explicit Client(int port, bool v6 = false) {
        fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // sockaddr_storage is large enough for either family; length is set to the size of the
        // struct actually filled so connect reads the right address form.
        sockaddr_storage address{};
        socklen_t length = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(static_cast<uint16_t>(port));
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_port = htons(static_cast<uint16_t>(port));
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        // A connection counts as made once it is in the listener's backlog, even if the printer
        // has not accepted it yet, which OneConnectionAtATime relies on.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~Client() { Close(); }
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    // Sends all of `bytes`; false if the printer went away (no SIGPIPE).
    bool Send(const Bytes& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising
            // SIGPIPE and killing the test process.
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0 && errno != EINTR) {
                return false;
            }
            // A short send advances the offset and the loop resends the rest: for 100 bytes, a
            // send of 60 leaves the next call sending 40 from offset 60; an interrupted call adds
            // nothing and retries.
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return true;
    }
    void Close() {
        // Safe to call more than once, since fd_ is reset to -1; the destructor calls it again
        // after an explicit Close.
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    // Reads one byte within `wait`: the byte, -1 at the end of the connection, -2 on timeout.
    int ReadByte(std::chrono::milliseconds wait) {
        pollfd entry{fd_, POLLIN, 0};
        // Both a timeout and a poll error are reported as -2.
        if (poll(&entry, 1, static_cast<int>(wait.count())) <= 0) {
            return -2;
        }
        unsigned char byte = 0;
        // recv returns 0 at an orderly close and -1 on a reset; both map to -1, which cannot clash
        // with a byte value of 0 to 255.
        return recv(fd_, &byte, 1, 0) == 1 ? byte : -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Only args and network are set; every other Setup field keeps its default.
VirtualPrinter::Setup Network(std::vector<std::string> args) {
    return {.args = std::move(args), .network = true};
}

TEST(NetworkPrinterTest, TracesAndDrawsAConnection) {
    VirtualPrinter printer(Network({"--trace", "--png", ""}));
    ASSERT_GT(printer.TcpPort(), 0) << printer.Errors();
    // rfind with position 0 only matches at the start, so this checks that Port() begins with the
    // loopback address.
    EXPECT_EQ(printer.Port().rfind("127.0.0.1:", 0), 0u);
    const Bytes sent = StreamOf(&CommandSet::PrintTestPage) + StreamOf(&CommandSet::CutPaper);
    {
        Client client(printer.TcpPort());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(sent));
    }
    EXPECT_NE(printer.Process().WaitForLine("# connection closed by the sender", 10s), "");
    const std::string trace = printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_EQ(CountLines(trace, "# connection 1 from 127.0.0.1:"), 1) << trace;
    EXPECT_EQ(CountLines(trace, "\"" + std::string(40, 'H') + "\" (40 chars)"), 6);
    EXPECT_EQ(CountLines(trace, "GS V 66 24      feed to the cutter plus 24 dots, partial cut"), 1);
    EXPECT_EQ(CountLines(trace, "# preview: " + printer.PngDir() + "/job-001.png"), 1);
    // The raw capture must be byte for byte what was sent, with nothing added or dropped.
    EXPECT_EQ(printer.Raw(), sent);
}

TEST(NetworkPrinterTest, ThePortAloneMeansLoopback) {
    VirtualPrinter printer({.args = {"--listen", "0"}, .link = false});
    EXPECT_EQ(printer.Port().rfind("127.0.0.1:", 0), 0u) << printer.Output() << printer.Errors();
    EXPECT_GT(printer.TcpPort(), 0);
}

TEST(NetworkPrinterTest, ListensOnIpv6Loopback) {
    VirtualPrinter printer({.args = {"--listen", "[::1]:0", "--trace"}, .link = false});
    // A TcpPort of 0 means the printer never listened, taken here as a host without IPv6 loopback.
    if (printer.TcpPort() == 0) {
        GTEST_SKIP() << "no IPv6 loopback here: " << printer.Errors();
    }
    EXPECT_EQ(printer.Port().rfind("[::1]:", 0), 0u);
    {
        Client client(printer.TcpPort(), true);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send("v6\n"));
    }
    EXPECT_NE(printer.Process().WaitForLine("# connection closed", 10s), "");
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "# connection 1 from [::1]:"), 1) << trace;
    EXPECT_EQ(CountLines(trace, "\"v6\""), 1);
}

// A second sender waits in the backlog until the first connection ends, as at a real printer.
TEST(NetworkPrinterTest, OneConnectionAtATime) {
    VirtualPrinter printer(Network({"--trace"}));
    Client first(printer.TcpPort());
    ASSERT_NE(printer.Process().WaitForLine("# connection 1 from", 10s), "");
    // The second client connects while the first is still being served; it waits in the backlog.
    Client second(printer.TcpPort());
    ASSERT_TRUE(second.Connected()) << "the backlog takes it";
    ASSERT_TRUE(second.Send("second\n"));
    second.Close();
    // The pause lets the second sender's bytes and close reach the printer's side before the first
    // sends, so a printer serving both at once would trace "second" before "first".
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(first.Send("first\n"));
    first.Close();
    EXPECT_NE(printer.Process().WaitForLine("# connection 2 from", 10s), "");
    const std::string trace = printer.Stop();
    const size_t firstText = trace.find("\"first\"");
    // 6 bytes is the length of "first\n".
    const size_t firstEnd = trace.find("# connection closed by the sender after 6 bytes");
    const size_t secondStart = trace.find("# connection 2 from");
    const size_t secondText = trace.find("\"second\"");
    ASSERT_NE(secondText, std::string::npos) << trace;
    EXPECT_LT(firstText, firstEnd);
    EXPECT_LT(firstEnd, secondStart);
    EXPECT_LT(secondStart, secondText);
}

// The end of a connection ends its receipt and its stream: a command cut short there is
// flagged, the unfinished receipt is drawn, and the next connection's offsets start at 0.
TEST(NetworkPrinterTest, AConnectionsEndEndsItsReceipt) {
    VirtualPrinter printer(Network({"--trace", "--png", ""}));
    // The first stream ends inside a command at offset 5, right after the five bytes of "text\n",
    // leaving one truncated command; the second starts over at offset 0 with 78, the "x".
    for (const Bytes& stream :
         {Bytes("text\n") + Hex("1B 70 00"), Bytes("x\n") + Hex("1D 56 00")}) {
        Client client(printer.TcpPort());
        ASSERT_TRUE(client.Send(stream));
        client.Close();
        EXPECT_NE(printer.Process().WaitForLine("# connection closed", 10s), "");
    }
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "00000005  1B 70 00"), 1) << trace;
    EXPECT_EQ(CountLines(trace, "truncated"), 1);
    EXPECT_EQ(CountLines(trace, "00000000  78  "), 1) << "offsets restart with a connection";
    // Two previews: the first connection's unfinished receipt and the second's, so job-002.png
    // must exist.
    EXPECT_EQ(CountLines(trace, "# preview: "), 2);
    EXPECT_TRUE(fs::exists(fs::path(printer.PngDir()) / "job-002.png"));
}

class HangupTest : public testing::TestWithParam<int> {};

TEST_P(HangupTest, HangsUpEachConnectionAfterNBytes) {
    const int n = GetParam();
    VirtualPrinter printer(Network({"--hangup-after", std::to_string(n)}));
    for (int i = 0; i < 2; ++i) {
        Client client(printer.TcpPort());
        // With n of 0 the printer may hang up before all 100 bytes go out, so a failed send is
        // accepted only then.
        ASSERT_TRUE(client.Send(Bytes(100, 'x')) || n == 0);
        // -1 from ReadByte means the printer closed the connection; -2 would mean it was still
        // open after 10 s.
        EXPECT_EQ(client.ReadByte(10s), -1) << "the printer did not hang up";
    }
    const std::string output = printer.Stop();
    const std::string line = "# connection hung up after " + std::to_string(n) + " bytes";
    EXPECT_EQ(CountLines(output, line), 2) << output;
    // A line with "after" twice would still match the plain line count, so it is ruled out
    // separately.
    EXPECT_EQ(CountLines(output, line + " after"), 0) << "the count is said twice: " << output;
    // Each of the two connections contributes exactly n bytes: for n of 10, the capture is 20 x's.
    EXPECT_EQ(printer.Raw(), Bytes(2 * static_cast<size_t>(n), 'x'));
}

INSTANTIATE_TEST_SUITE_P(Bytes, HangupTest, testing::Values(0, 10),
                         [](const auto& info) { return std::to_string(info.param); });

// --talk-back is still taken; the status comes back as the answer to DLE EOT 1.
TEST(NetworkPrinterTest, TalksBackWhileReceiving) {
    VirtualPrinter printer(Network({"--talk-back"}));
    Client client(printer.TcpPort());
    ASSERT_TRUE(client.Send("Hello\n\x10\x04\x01"));
    // The status answer to DLE EOT 1 is expected to be 0x12.
    EXPECT_EQ(client.ReadByte(10s), 0x12);
    printer.Stop();
}

// --hold-xoff: the printer takes nothing; what the sender can push is what the kernel buffers.
TEST(NetworkPrinterTest, HoldXoffTakesNothing) {
    VirtualPrinter printer(Network({"--hold-xoff"}));
    Client client(printer.TcpPort());
    // Non-blocking, so a send fails with EAGAIN once the kernel buffers are full instead of
    // blocking forever.
    fcntl(client.Fd(), F_SETFL, O_NONBLOCK);
    const Bytes block(65536, 'x');
    size_t pushed = 0;
    // At most 1024 blocks of 64 KiB, 64 MiB in all, are tried.
    for (int i = 0; i < 1024; ++i) {
        const ssize_t n = send(client.Fd(), block.data(), block.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        pushed += static_cast<size_t>(n);
    }
    // If the printer reads nothing, what was pushed is capped by the socket buffers, well below 64
    // MiB.
    EXPECT_LT(pushed, 1024u * block.size()) << "all of 64 MB went somewhere";
    printer.Stop();
    EXPECT_EQ(printer.Raw(), "");
}

// A held printer keeps the connection after the sender has ended its side, as a printer out of
// paper does; it does not reset it with the sender's bytes unread.
TEST(NetworkPrinterTest, HoldXoffKeepsTheConnection) {
    VirtualPrinter printer(Network({"--hold-xoff", "--trace"}));
    Client client(printer.TcpPort());
    ASSERT_TRUE(client.Send("\x1DVB\x18"));
    // Shutting down only the write side sends the end of stream while the client can still see
    // whether the printer closes or resets.
    ASSERT_EQ(shutdown(client.Fd(), SHUT_WR), 0);
    std::this_thread::sleep_for(500ms);
    char byte = 0;
    // -1 with EAGAIN means the connection is still open with nothing to read; 0 would mean the
    // printer closed it, and ECONNRESET that it reset it.
    EXPECT_EQ(recv(client.Fd(), &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
    printer.Stop();
    EXPECT_EQ(printer.Raw(), "");
}

// What the sender wrote and the connection holds when the stop comes is read first.
TEST(NetworkPrinterTest, StopReadsWhatTheConnectionHolds) {
    VirtualPrinter printer(Network({"--trace"}));
    Client client(printer.TcpPort());
    ASSERT_NE(printer.Process().WaitForLine("# connection 1 from", 10s), "");
    // SIGSTOP freezes the printer so the sent bytes pile up unread on its side.
    printer.Process().Signal(SIGSTOP);
    const Bytes sent = Bytes(32768, 'A') + "\n";
    ASSERT_TRUE(client.Send(sent));
    int unsent = 1;
    // SIOCOUTQ gives the bytes still in the client's send queue; the loop polls it for up to 200
    // times 10 ms, 2 s.
    for (int i = 0; i < 200 && unsent > 0; ++i) {
        ioctl(client.Fd(), SIOCOUTQ, &unsent);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(unsent, 0) << "the bytes did not reach the printer's side";
    // SIGTERM is delivered before SIGCONT, so the printer meets the stop with all 32769 bytes
    // already waiting.
    printer.Process().Signal(SIGTERM);
    printer.Process().Signal(SIGCONT);
    EXPECT_EQ(printer.Wait(), 0);
    EXPECT_EQ(printer.Raw(), sent);
    // 32768 A's plus the newline make 32769 bytes.
    EXPECT_EQ(CountLines(printer.Output(), "# connection ended by the stop after 32769 bytes"), 1)
        << printer.Output();
}

// A sender that goes on and on, never cutting: the printer's memory stays bounded.
TEST(NetworkPrinterTest, AnEndlessSenderDoesNotGrowMemory) {
    VirtualPrinter printer(Network({"--trace", "--png", ""}));
    Client client(printer.TcpPort());
    const Bytes receipt = StreamOf(&CommandSet::PrintTestPage) + Bytes(5000, 'W');
    Bytes stream;
    // Whole receipts are appended, so the stream ends at the first size of at least 16 MiB.
    while (stream.size() < (16u << 20)) {
        stream += receipt;
    }
    EXPECT_EQ(SendWhileReading(printer, client.Fd(), stream), stream.size());
    client.Close();
    EXPECT_NE(printer.Process().WaitForLine("# connection closed", 60s), "");
    // The peak is read while the process still exists, before Stop.
    const long peakKb = PeakMemoryKb(printer.Process().Pid());
    printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_EQ(printer.Raw().size(), stream.size());
    EXPECT_GT(peakKb, 0);
    // 1024L << 10 kB is 1 GiB, the bound the peak must stay under.
    EXPECT_LT(peakKb, 1024L << 10);
    RecordProperty("peak_kB", std::to_string(peakKb));
}

} // namespace
