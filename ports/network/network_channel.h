// SPDX-License-Identifier: MIT
#pragma once

#include "commands/errors.h"
#include "ports/bounded_call.h"
#include "ports/file_descriptor.h"
#include "ports/network_address.h"

#include <chrono>
#include <string>
#include <string_view>

// How long each phase of a network send may take.
struct NetworkLimits {
    // Finding the host name and connecting, over every address the name has.
    std::chrono::milliseconds connect{3000};
    // A write that gets no byte taken by the printer for this long fails.
    std::chrono::milliseconds stall{10000};
    // How long Close() waits for the printer to end the connection after everything was sent.
    std::chrono::milliseconds closing{2000};
};

// The phase of a network send that failed.
enum class NetworkStep {
    FindName, // looking up a host name
    Connect,
    Send,
    Finish,  // Close(): the tail of the stream on its way, waiting for the printer to end
    Receive, // reading what the printer sends back to a question
};

// A failed network send: one line naming the address and the reason in a technician's words,
// without a final full stop, e.g. "Cannot connect to 127.0.0.1:9100: connection refused (...)".
class NetworkError : public ActionError {
public:
    // `reason`: an errno value. Name lookups report theirs as errno values too: ENOENT (the
    // name does not exist), EAGAIN (the name service cannot be reached), ETIMEDOUT (no answer
    // within the connect limit). ECANCELED at any step: the send thread was cancelled.
    // `connectedTo`: the IP address that a host name led to ("192.168.1.50", "fe80::1%eth0"),
    // named in the message beside the name; empty for literals and name lookups. `limit`: the
    // limit of ours that ran out, for ETIMEDOUT; zero when the system timed the connection out
    // (its retransmissions went unanswered).
    // `addresses`: how many addresses of a host name were tried and stayed silent, for a
    // connect that timed out on all of them (1 otherwise).
    NetworkError(NetworkStep step, NetworkAddress address, int reason, std::string connectedTo = {},
                 std::chrono::milliseconds limit = std::chrono::milliseconds::zero(),
                 int addresses = 1);

    NetworkStep Step() const noexcept { return step_; }
    const NetworkAddress& Address() const noexcept { return address_; }
    int Reason() const noexcept { return reason_; }
    const std::string& ConnectedTo() const noexcept { return connectedTo_; }
    std::chrono::milliseconds Limit() const noexcept { return limit_; }
    int Addresses() const noexcept { return addresses_; }

    static std::string MessageFor(NetworkStep step, const NetworkAddress& address, int reason,
                                  const std::string& connectedTo, std::chrono::milliseconds limit,
                                  int addresses = 1);

private:
    NetworkStep step_;
    NetworkAddress address_;
    int reason_;
    std::string connectedTo_;
    std::chrono::milliseconds limit_;
    int addresses_;
};

// One raw TCP connection to a network printer, for one action: Connect, Write each piece,
// Close. Every wait is bounded by NetworkLimits and ends early when the send thread is
// cancelled (ports/bounded_call.h). Failures throw NetworkError.
//
// Whatever the printer sends back (status bytes) is read and dropped while sending, so that a
// printer that talks cannot stall the stream. Destroying a channel that is still open (after a
// failure) releases the connection at once, without waiting and without resetting it.
class NetworkChannel {
public:
    // Looks up the host name if it is one, then connects to its addresses in turn until one
    // answers, all within `limits.connect`, each address with an equal share of the time left.
    // The error names the reason of the last address tried, with two exceptions: an address of
    // a kind this machine has no network for yields to any other, and one that did not answer
    // yields to one that refused or could not be reached. When every address stayed silent, the
    // error names none of them but their number.
    static NetworkChannel Connect(const NetworkAddress& address, const NetworkLimits& limits = {});

    NetworkChannel(const NetworkChannel&) = delete;
    NetworkChannel& operator=(const NetworkChannel&) = delete;
    NetworkChannel(NetworkChannel&& other) noexcept = default;
    NetworkChannel& operator=(NetworkChannel&& other) noexcept;
    ~NetworkChannel();

    // Returns once the whole piece is in the connection's send queue. A failure leaves the
    // channel open (the destructor or Close() releases it); nothing more should be written.
    void Write(std::string_view piece);
    // Writes `piece`, waiting for room until `deadline`; false when the printer did not take it
    // all by then. Other failures throw.
    bool WriteWithin(std::string_view piece, SteadyClock::time_point deadline);
    // What the printer has sent: waits until something arrives or `deadline`; empty at the
    // deadline. The printer ending the connection throws (Receive, EPIPE).
    std::string Read(SteadyClock::time_point deadline);
    // Drops what the printer has sent and has not been read.
    void DiscardInput() { DiscardInput(NetworkStep::Receive); }
    // Ends the stream, waits up to `limits.closing` for the printer to end the connection,
    // then releases it. Past that limit it waits on only while the printer still has bytes
    // to take, failing after `limits.stall` without progress. The channel is closed after
    // Close() whether it succeeds or throws.
    void Close();
    bool IsOpen() const noexcept { return fd_.IsOpen(); }

private:
    NetworkChannel(FileDescriptor fd, NetworkAddress address, std::string connectedTo,
                   NetworkLimits limits)
        : fd_(std::move(fd)), address_(std::move(address)), connectedTo_(std::move(connectedTo)),
          limits_(limits) {}
    bool WaitForRoom(SteadyClock::time_point deadline);
    void DiscardInput(NetworkStep step);
    void WaitForPrinterToEnd();
    [[noreturn]] void Fail(NetworkStep step, int reason, std::chrono::milliseconds limit = {});
    void Release() noexcept;

    FileDescriptor fd_;
    NetworkAddress address_;
    std::string connectedTo_;
    NetworkLimits limits_;
    bool printerEnded_ = false; // the printer has ended its side of the connection
};
