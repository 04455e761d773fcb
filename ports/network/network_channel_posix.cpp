// SPDX-License-Identifier: MIT
// Raw TCP to a network printer with non-blocking sockets: every wait is a poll() bounded by
// BoundedCall, every send has MSG_NOSIGNAL, and the connection ends with a FIN after the last
// byte, never with a reset.
#include "ports/network/network_channel.h"

#include "ports/network/network_lookup.h"
#include "ports/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <linux/sockios.h>
#include <optional>
#include <sys/ioctl.h>

namespace {

using namespace std::chrono_literals;

// How often Close() looks whether a printer that keeps its side open has taken every byte.
constexpr auto kAcknowledgeCheckInterval = 50ms;
// At most this much of what the printer sends is read at one time, so that sending goes on.
constexpr size_t kDiscardLimit = 64 * 1024;

// poll() on one descriptor until `deadline`, or `lookAgain` if that comes first. Returns the
// ready events, 0 at either time, or -1 with errno (ECANCELED, ...). The deadline is the one
// the send fails at, which the window counts down; `lookAgain` only ends this one wait.
int PollUntil(int fd, short events, SteadyClock::time_point deadline,
              std::optional<SteadyClock::time_point> lookAgain = std::nullopt) {
    pollfd entry{fd, events, 0};
    const auto wakeAt = std::min(deadline, lookAgain.value_or(deadline));
    const int ready = BoundedCall(deadline, [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - SteadyClock::now());
        return sys().poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    });
    if (ready < 0) {
        return errno == ETIMEDOUT ? 0 : -1;
    }
    return ready == 0 ? 0 : entry.revents;
}

// The error that ended a connection attempt or a connection; 0 if none.
int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (sys().getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

// Connects a new socket to one address, trying until `giveUpAt`. Returns 0 with `connected`
// set, or the errno of the failure (ETIMEDOUT at `giveUpAt`). `deadline` is that of the whole
// connect, which the window counts down; `giveUpAt` comes no later.
int ConnectTo(const addrinfo& address, SteadyClock::time_point deadline,
              SteadyClock::time_point giveUpAt, FileDescriptor& connected) {
    FileDescriptor fd(sys().socket(address.ai_family,
                                   address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                   address.ai_protocol));
    if (!fd.IsOpen()) {
        return errno;
    }
    // An interrupted non-blocking connect goes on in the background like one in progress.
    if (sys().connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS &&
        errno != EINTR) {
        return errno;
    }
    const int ready = PollUntil(fd.Get(), POLLOUT, deadline, giveUpAt);
    if (ready <= 0) {
        return ready == 0 ? ETIMEDOUT : errno;
    }
    if (const int error = PendingError(fd.Get())) {
        return error;
    }
    connected = std::move(fd);
    return 0;
}

// How much a reason for not connecting tells: an address of a kind that this machine has no
// network for tells least, one that did not answer within its share of the time more, and a
// refusal or any other answer most.
int Telling(int reason) {
    if (reason == ENETUNREACH || reason == EAFNOSUPPORT || reason == EADDRNOTAVAIL) {
        return 0;
    }
    return reason == ETIMEDOUT ? 1 : 2;
}

size_t Count(const addrinfo* list) {
    size_t count = 0;
    for (; list != nullptr; list = list->ai_next) {
        ++count;
    }
    return count;
}

} // namespace

NetworkChannel NetworkChannel::Connect(const NetworkAddress& address, const NetworkLimits& limits) {
    const auto deadline = SteadyClock::now() + limits.connect;
    const AddressList addresses = FindAddresses(address, deadline, limits.connect);
    int reason = 0;
    std::string reasonAt;
    const size_t count = Count(addresses.Get());
    size_t left = count;
    for (const addrinfo* entry = addresses.Get(); entry != nullptr; entry = entry->ai_next) {
        // Each address gets an equal share of the time left, so that one that never answers
        // cannot keep the others from being tried.
        const auto now = SteadyClock::now();
        const auto share = std::max(deadline - now, SteadyClock::duration::zero()) / left--;
        const std::string numericHost = address.hostIsLiteral ? "" : NumericHost(*entry);
        FileDescriptor fd;
        const int error = ConnectTo(*entry, deadline, now + share, fd);
        if (error == 0) {
            // Nagle's algorithm stays on (no TCP_NODELAY): on a real network the chart's
            // one-byte pieces travel in a few segments instead of hundreds of tiny ones for
            // the printer to take apart; the FIN of Close() sends the tail at once, and over
            // loopback TCP_NODELAY measured no faster.
            return NetworkChannel(std::move(fd), address, numericHost, limits);
        }
        if (error == ECANCELED) {
            throw NetworkError(NetworkStep::Connect, address, error, numericHost);
        }
        if (reason == 0 || Telling(error) >= Telling(reason)) {
            reason = error;
            reasonAt = numericHost;
        }
    }
    // Several addresses that all stayed silent shared the time: none is named alone.
    if (reason == ETIMEDOUT && count > 1) {
        throw NetworkError(NetworkStep::Connect, address, reason, "", limits.connect,
                           static_cast<int>(count));
    }
    throw NetworkError(NetworkStep::Connect, address, reason, reasonAt, limits.connect);
}

NetworkChannel& NetworkChannel::operator=(NetworkChannel&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::move(other.fd_);
        address_ = std::move(other.address_);
        connectedTo_ = std::move(other.connectedTo_);
        limits_ = other.limits_;
        printerEnded_ = other.printerEnded_;
    }
    return *this;
}

NetworkChannel::~NetworkChannel() {
    Release();
}

void NetworkChannel::Write(std::string_view piece) {
    if (!IsOpen()) {
        Fail(NetworkStep::Send, ENOTCONN);
    }
    auto deadline = SteadyClock::now() + limits_.stall;
    while (!piece.empty()) {
        const ssize_t sent = BoundedCall(deadline, [&] {
            return sys().send(fd_.Get(), piece.data(), piece.size(), MSG_NOSIGNAL);
        });
        if (sent > 0) {
            piece.remove_prefix(static_cast<size_t>(sent));
            deadline = SteadyClock::now() + limits_.stall;
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(NetworkStep::Send, errno); // the system's reason, not our limit
        }
        if (!WaitForRoom(deadline)) {
            Fail(NetworkStep::Send, errno, limits_.stall);
        }
    }
}

bool NetworkChannel::WriteWithin(std::string_view piece, SteadyClock::time_point deadline) {
    if (!IsOpen()) {
        Fail(NetworkStep::Send, ENOTCONN);
    }
    while (!piece.empty()) {
        const ssize_t sent = BoundedCall(deadline, [&] {
            return sys().send(fd_.Get(), piece.data(), piece.size(), MSG_NOSIGNAL);
        });
        if (sent > 0) {
            piece.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == ETIMEDOUT) {
            return false;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(NetworkStep::Send, errno);
        }
        if (!WaitForRoom(deadline)) {
            if (errno == ETIMEDOUT) {
                return false;
            }
            Fail(NetworkStep::Send, errno);
        }
    }
    return true;
}

std::string NetworkChannel::Read(SteadyClock::time_point deadline) {
    if (!IsOpen()) {
        Fail(NetworkStep::Receive, ENOTCONN);
    }
    char buffer[512];
    for (;;) {
        if (printerEnded_) {
            Fail(NetworkStep::Receive, EPIPE);
        }
        const int ready = PollUntil(fd_.Get(), POLLIN, deadline);
        if (ready == 0) {
            return {};
        }
        if (ready < 0) {
            Fail(NetworkStep::Receive, errno);
        }
        const ssize_t n = sys().recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            return std::string(buffer, static_cast<size_t>(n));
        }
        if (n == 0) {
            printerEnded_ = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail(NetworkStep::Receive, errno);
        }
    }
}

// Waits until the connection can take bytes, reading what the printer sends meanwhile.
// false with errno (ETIMEDOUT at the deadline) when it cannot.
bool NetworkChannel::WaitForRoom(SteadyClock::time_point deadline) {
    const short events = static_cast<short>(POLLOUT | (printerEnded_ ? 0 : POLLIN));
    const int ready = PollUntil(fd_.Get(), events, deadline);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    if (ready < 0) {
        return false;
    }
    if ((ready & (POLLIN | POLLERR | POLLHUP)) != 0 && !printerEnded_) {
        DiscardInput(NetworkStep::Send);
    }
    return true; // writable, or an error that the next send reports
}

// Reads and drops what the printer has sent, up to kDiscardLimit, without waiting.
void NetworkChannel::DiscardInput(NetworkStep step) {
    char buffer[4096];
    for (size_t taken = 0; taken < kDiscardLimit;) {
        const ssize_t n = sys().recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            taken += static_cast<size_t>(n);
        } else if (n == 0) {
            printerEnded_ = true;
            return;
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                Fail(step, errno);
            }
            return;
        }
    }
}

void NetworkChannel::Close() {
    if (!IsOpen()) {
        Fail(NetworkStep::Finish, ENOTCONN);
    }
    try {
        const int ended = BoundedCall(SteadyClock::now() + limits_.closing,
                                      [&] { return sys().shutdown(fd_.Get(), SHUT_WR); });
        if (ended != 0) {
            const int error = errno;
            Fail(NetworkStep::Finish, error == ENOTCONN ? PendingError(fd_.Get()) : error);
        }
        WaitForPrinterToEnd();
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

// After our FIN: reads until the printer ends its side. A printer that keeps its side open is
// left once it has acknowledged every byte, which it may take longer than the closing limit
// for while it still takes bytes.
void NetworkChannel::WaitForPrinterToEnd() {
    const auto closingEnd = SteadyClock::now() + limits_.closing;
    auto stallEnd = closingEnd + limits_.stall;
    int unacknowledged = -1;
    while (!printerEnded_) {
        const auto now = SteadyClock::now();
        const int ready = now < closingEnd ? PollUntil(fd_.Get(), POLLIN, closingEnd)
                                           : PollUntil(fd_.Get(), POLLIN, stallEnd,
                                                       now + kAcknowledgeCheckInterval);
        if (ready < 0) {
            Fail(NetworkStep::Finish, errno);
        }
        if (ready > 0) {
            DiscardInput(NetworkStep::Finish);
        }
        // A printer that keeps talking is left, as a silent one is, once it has everything.
        if (printerEnded_ || SteadyClock::now() < closingEnd) {
            continue;
        }
        int queued = 0; // bytes, and our FIN, that the printer has not acknowledged
        if (sys().ioctl(fd_.Get(), SIOCOUTQ, &queued) != 0 || queued <= 0) {
            return;
        }
        if (queued != unacknowledged) {
            unacknowledged = queued;
            stallEnd = SteadyClock::now() + limits_.stall;
        } else if (SteadyClock::now() >= stallEnd) {
            Fail(NetworkStep::Finish, ETIMEDOUT, limits_.stall);
        }
    }
}

void NetworkChannel::Fail(NetworkStep step, int reason, std::chrono::milliseconds limit) {
    throw NetworkError(step, address_, reason, connectedTo_, limit);
}

// Reads what waits before closing: closing a socket with unread input resets the connection,
// which can drop the tail of what was sent.
void NetworkChannel::Release() noexcept {
    if (!IsOpen()) {
        return;
    }
    char buffer[4096];
    for (size_t taken = 0; taken < kDiscardLimit;) {
        const ssize_t n = sys().recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0 && !(n < 0 && errno == EINTR)) {
            break;
        }
        taken += n > 0 ? static_cast<size_t>(n) : 0;
    }
    fd_.Close();
}
