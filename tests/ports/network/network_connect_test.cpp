// SPDX-License-Identifier: MIT
#include "ports/network/network_channel.h"
#include "ports/network/network_lookup.h"
#include "tests/support/fake_operator.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/silent_addresses.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// PT_HAVE_LSAN is set when AddressSanitizer is on, found through GCC's __SANITIZE_ADDRESS__ or
// Clang's __has_feature. It gates the leak check at the end of the slow-lookup test.
#define PT_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This line is reached only through the nested #if, so a compiler without __has_feature never has
// to parse a call to it.
#define PT_HAVE_LSAN 1
#endif
#endif
#ifdef PT_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// ---- connecting

struct ConnectFault {
    std::string name;
    std::string (*address)(); // made when the test runs
    // The errno value that the NetworkError must report as its Reason.
    int reason;
    // Only the first "{}" is replaced. A message without one would make find return npos, and
    // replace would then throw std::out_of_range.
    std::string message; // "{}" stands for the address text
};

// GoogleTest calls this to show a parameter in its output. Printing only the name keeps the
// function pointer out of failure reports.
void PrintTo(const ConnectFault& c, std::ostream* out) {
    *out << c.name;
}

// The class is empty. It exists only to carry ConnectFault as the parameter type.
class NetworkConnectFaultTest : public testing::TestWithParam<ConnectFault> {};

// Each fault must come out as a NetworkError at the Connect step. It must carry the expected
// errno, the message with the address text filled in, and the very address that was given.
TEST_P(NetworkConnectFaultTest, FailsAtOnceWithItsReason) {
    const ConnectFault& c = GetParam();
    // Every case's text must parse, because the optional is dereferenced without a check.
    const NetworkAddress address = *ParseNetworkAddress(c.address());
    // The error is empty when Connect raised no NetworkError, and the assertion below reports
    // that.
    const auto error = NetworkErrorOf([&] { NetworkChannel::Connect(address); });
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Step(), NetworkStep::Connect);
    EXPECT_EQ(error->Reason(), c.reason);
    std::string message = c.message;
    message.replace(message.find("{}"), 2, address.Text());
    EXPECT_EQ(error->Message(), message);
    EXPECT_EQ(error->Address(), address);
}

// The cases cover a refused port, a zone naming an interface that does not exist (ENODEV), and a
// zone on an address that is not link-local (EINVAL).
INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkConnectFaultTest,
    testing::Values(
        ConnectFault{"NothingListens",
                     [] { return "127.0.0.1:" + std::to_string(ClosedLoopbackPort()); },
                     ECONNREFUSED,
                     "Cannot connect to {}: connection refused (the printer may be serving "
                     "another connection, or nothing listens on that port)"},
        ConnectFault{"UnknownZone", [] { return std::string("[fe80::1%nosuch0]:9100"); }, ENODEV,
                     "Cannot connect to {}: this computer has no network interface nosuch0"},
        // lo exists, but only a link-local address takes a zone.
        ConnectFault{"ZoneOnLoopback",
                     [] { return "[::1%lo]:" + std::to_string(ClosedLoopbackPort()); }, EINVAL,
                     "Cannot connect to {}: the network interface after % (lo) goes only with a "
                     "link-local address (fe80::...); leave it out"}),
    ByName());

TEST(NetworkConnectTest, NoAnswerTimesOutWithinItsLimit) {
    // The listener's address is expected to leave a connect unanswered. ETIMEDOUT can then come
    // only from the 300 ms limit.
    FullBacklog listener;
    const auto start = Clock::now();
    const auto error =
        NetworkErrorOf([&] { NetworkChannel::Connect(listener.Address(), {.connect = 300ms}); });
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Reason(), ETIMEDOUT);
    // The limit is shown in seconds, so 300ms reads as "0.3 s".
    EXPECT_EQ(error->Message(), "Cannot connect to " + listener.Address().Text() +
                                    ": no answer within 0.3 s (check the address, the cable and "
                                    "that the printer is on)");
    // The lower bound shows the limit was not cut short. The upper bound allows 2 s of scheduling
    // slack.
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 300ms + 2s) << "the limit did not hold";
}

// Connect gets a 20 s limit while a second thread cancels the calling thread after 100 ms. An
// ECANCELED error well under 5 s shows that the cancel ended the wait, not the limit.
TEST(NetworkConnectTest, CancellationEndsTheWaitAtOnce) {
    FullBacklog listener;
    // The handle is taken on the test thread before the canceller starts, so the cancel reaches
    // the thread that runs Connect.
    const BoundedCallThread self = BoundedCallThread::Current();
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        self.Cancel();
    });
    const auto start = Clock::now();
    const auto error =
        NetworkErrorOf([&] { NetworkChannel::Connect(listener.Address(), {.connect = 20s}); });
    const auto elapsed = Clock::now() - start;
    // Joined before the checks, because the canceller uses self by reference and must not outlive
    // it.
    canceller.join();
    // The cancel is cleared so that later tests running on this same thread start uncancelled.
    self.ClearCancel();
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Reason(), ECANCELED);
    // A cancel during connect still reads "Sending to ...", the same text the message table
    // expects for a cancelled Send.
    EXPECT_EQ(error->Message(), "Sending to " + listener.Address().Text() + " was cancelled");
    EXPECT_LT(elapsed, 5s);
}

// ---- a host name with several addresses

// The deadlines of the waits made during a connect.
std::vector<SteadyClock::time_point> gWaitDeadlines;

// One case per mix of address behaviours behind a single host name.
struct SeveralCase {
    std::string name;
    std::vector<bool> silent; // per address: no answer (a full queue), else refused
    // The errno the whole connect must fail with.
    int reason;
    std::string message; // "{}" stands for the address text
};

// Shows only the case name in GoogleTest output.
void PrintTo(const SeveralCase& c, std::ostream* out) {
    *out << c.name;
}

class SeveralAddressesTest : public testing::TestWithParam<SeveralCase> {};

// The addresses share the one connect limit: every wait carries the deadline of the whole
// connect (the window counts that down), and a failure names one address only when that
// address's own answer is the reason.
TEST_P(SeveralAddressesTest, ShareOneDeadline) {
    // Silent addresses take the listener's port and refusing ones take a closed loopback port.
    FullBacklog listener;
    const uint16_t refusing = ClosedLoopbackPort();
    // gAddressPorts gets one port per entry of silent, in order. For example, {true, false, true}
    // gives listener, closed, listener.
    gAddressPorts.clear();
    for (const bool silent : GetParam().silent) {
        gAddressPorts.push_back(silent ? listener.Address().port : refusing);
    }
    // The vector is global, so it is emptied to keep a previous case's waits out of this one.
    gWaitDeadlines.clear();
    SysCallOverride restore;
    sys().getaddrinfo = SeveralAddresses;
    // Every poll made by the connect records the calling thread's call deadline, if it has one,
    // and then does the real poll. The test can then see which deadline each wait carried.
    sys().poll = [](pollfd* fds, nfds_t count, int timeoutMs) {
        if (const auto deadline = BoundedCallThread::Current().CallDeadline()) {
            gWaitDeadlines.push_back(*deadline);
        }
        return RealSysCalls().poll(fds, count, timeoutMs);
    };
    // No port is given, so the default 9100 applies and the text reads "printer-test-host:9100".
    const NetworkAddress address = *ParseNetworkAddress("tcp://printer-test-host:9100");
    const auto start = Clock::now();
    const auto error =
        NetworkErrorOf([&] { NetworkChannel::Connect(address, {.connect = 600ms}); });
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Reason(), GetParam().reason);
    std::string message = GetParam().message;
    message.replace(message.find("{}"), 2, address.Text());
    EXPECT_EQ(error->Message(), message);
    // At least one wait must have carried a deadline, or the equality check below would prove
    // nothing.
    ASSERT_FALSE(gWaitDeadlines.empty());
    // Every recorded deadline must equal the first one. A per-address deadline would show up here
    // as a second value.
    EXPECT_EQ(std::count(gWaitDeadlines.begin(), gWaitDeadlines.end(), gWaitDeadlines.front()),
              static_cast<long>(gWaitDeadlines.size()))
        << "a wait carried a deadline of its own";
    // Even the case with a refusing address takes the whole 600 ms, because the silent addresses
    // still wait out the shared limit before the refusal is reported.
    EXPECT_GE(elapsed, 600ms);
    EXPECT_LT(elapsed, 600ms + 2s);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SeveralAddressesTest,
    testing::Values(SeveralCase{"AllSilent",
                                {true, true, true},
                                ETIMEDOUT,
                                "Cannot connect to {}: none of its 3 addresses answered within "
                                "0.6 s (check the address, the cable and that the printer is on)"},
                    SeveralCase{"OneRefusesAmongSilentOnes",
                                {true, false, true},
                                ECONNREFUSED,
                                "Cannot connect to {} at 127.0.0.1: connection refused (the "
                                "printer may be serving another connection, or nothing listens "
                                "on that port)"}),
    ByName());

// ---- finding names

// RFC 6761 keeps .invalid from ever resolving; without a network the lookup may instead fail
// for want of a name service, at once or at the limit.
TEST(NetworkNameTest, InvalidNameIsNotFoundWithinTheLimit) {
    // No port is given. The failure is expected at the FindName step, before any connect.
    const NetworkAddress address = *ParseNetworkAddress("tcp://printer-test.invalid");
    const auto start = Clock::now();
    const auto error =
        NetworkErrorOf([&] { NetworkChannel::Connect(address, {.connect = 1500ms}); });
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Step(), NetworkStep::FindName);
    EXPECT_TRUE(error->Reason() == ENOENT || error->Reason() == EAGAIN ||
                error->Reason() == ETIMEDOUT)
        << error->Message();
    EXPECT_TRUE(
        error->Message().starts_with("Cannot find the network printer printer-test.invalid: "))
        << error->Message();
    // There is only an upper bound, because the lookup may fail at once.
    EXPECT_LT(elapsed, 1500ms + 2s);
}

// A lookup that outlasts the limit is left behind: the send fails at the limit, and the
// lookup ends on its own later and frees what it found.
TEST(NetworkNameTest, SlowLookupIsLeftBehindAtTheLimit) {
    // Lookups still running from earlier tests are counted first, so that only this test's lookup
    // is awaited below.
    const int runningBefore = NameLookupsRunning();
    std::optional<NetworkError> error;
    Clock::duration elapsed{};
    {
        // The override lives only in this block. getaddrinfo is restored once the send has failed,
        // while the abandoned lookup is still sleeping inside the override.
        SysCallOverride restore;
        sys().getaddrinfo = [](const char* host, const char* service, const addrinfo* hints,
                               addrinfo** result) {
            // The sleep of 2 s is far past the 100 ms limit. The real lookup then runs, so its
            // result exists and must be freed by the abandoned lookup.
            std::this_thread::sleep_for(2s);
            return RealSysCalls().getaddrinfo(host, service, hints, result);
        };
        const auto start = Clock::now();
        error = NetworkErrorOf([] {
            NetworkChannel::Connect(*ParseNetworkAddress("tcp://localhost:9"), {.connect = 100ms});
        });
        elapsed = Clock::now() - start;
    }
    ASSERT_TRUE(error) << "no NetworkError";
    EXPECT_EQ(error->Step(), NetworkStep::FindName);
    EXPECT_EQ(error->Message(), "Cannot find the network printer localhost: no answer from the "
                                "name service within 0.1 s (check this computer's network "
                                "settings, or give the printer's IP address)");
    EXPECT_GE(elapsed, 100ms);
    // 1500 ms is below the 2 s sleep, so a send that waited for the lookup would cross it.
    EXPECT_LT(elapsed, 1500ms) << "the send waited for the lookup";
    // Waits up to 10 s, checking every 10 ms, for the count to drop back to where it was.
    const auto until = Clock::now() + 10s;
    while (NameLookupsRunning() > runningBefore && Clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(NameLookupsRunning(), runningBefore) << "the lookup never ended";
#ifdef PT_HAVE_LSAN
    // The recoverable check reports leaks without ending the test process.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the abandoned lookup leaked";
#endif
}

// ---- the messages

struct MessageCase {
    std::string name;
    NetworkStep step;
    std::string address;
    int reason;
    std::string connectedTo;
    // The limit is shown in ETIMEDOUT texts: 3s reads "3 s" and 2500ms reads "2.5 s". The
    // TimedOutBySystem case pairs 0ms at Finish with the system-timeout text.
    std::chrono::milliseconds limit;
    std::string message;
};

// Shows only the case name in GoogleTest output.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkMessageTest : public testing::TestWithParam<MessageCase> {};

// The texts a technician reads: one line each, no final full stop (the error box adds it).
TEST_P(NetworkMessageTest, NamesTheAddressAndTheReason) {
    const MessageCase& c = GetParam();
    const NetworkAddress address = *ParseNetworkAddress(c.address);
    // The error is built directly, so the message text is checked without any network traffic.
    const NetworkError error(c.step, address, c.reason, c.connectedTo, c.limit);
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_EQ(error.Message().find('\n'), std::string::npos);
    // Every expected message ends without a full stop.
    EXPECT_NE(error.Message().back(), '.');
    EXPECT_EQ(error.Address(), address);
    EXPECT_EQ(error.Reason(), c.reason);
    EXPECT_EQ(error.ConnectedTo(), c.connectedTo);
}

using enum NetworkStep;

// Addresses without a port show 9100. The meaning of ETIMEDOUT depends on the step: Connect gives
// "no answer within", FindName names the name service, Send and Finish with a limit give "took
// nothing for", and Finish with 0ms gives the system timeout. A reason with no text of its own,
// such as EACCES, falls back to a plain errno text.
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
        MessageCase{"LinkLocalWithoutZone", Connect, "[fe80::7]:9101", EINVAL, "", 3s,
                    "Cannot connect to [fe80::7]:9101: a link-local address needs its network "
                    "interface after %, as in [fe80::1%eth0]"},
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
        MessageCase{"TimedOutBySystem", Finish, "127.0.0.1", ETIMEDOUT, "", 0ms,
                    "Connection to 127.0.0.1:9100 lost while sending: the connection timed out "
                    "(the printer stopped answering)"},
        MessageCase{"Cancelled", Send, "127.0.0.1", ECANCELED, "", 10s,
                    "Sending to 127.0.0.1:9100 was cancelled"}),
    ByName());

} // namespace
