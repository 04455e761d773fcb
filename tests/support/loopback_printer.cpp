// SPDX-License-Identifier: MIT
#include "tests/support/loopback_printer.h"

#include "tests/support/fake_operator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A socket bound to port 0 of the loopback address of `family`; returns it and its port.
int BoundLoopbackSocket(LoopbackPrinter::Family family, uint16_t& port) {
    // The storage is large enough for either family and is filled as sockaddr_in or sockaddr_in6.
    // The port is left at 0, so bind lets the kernel choose a free one.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == LoopbackPrinter::Family::Ipv4) {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof address;
    } else {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        length = sizeof address;
    }
    // The socket's family is taken from the storage just filled, so the socket always matches the
    // address it is bound to.
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // getsockname reads back the address the kernel actually bound, including the port it chose
    // for port 0.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
    // sin_port and sin6_port hold the port in network byte order, hence ntohs.
    port = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                              : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
    return fd;
}

} // namespace

LoopbackPrinter::LoopbackPrinter(Behaviour behaviour, Family family, int receiveBuffer)
    : behaviour_(std::move(behaviour)), family_(family) {
    listener_ = BoundLoopbackSocket(family, port_);
    // Set before listening: accepted connections take it over, with the window it allows.
    if (receiveBuffer > 0) {
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    // A backlog of 8 lets further connections queue while Run serves them one at a time.
    if (listen(listener_, 8) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    // The thread starts last, so Run only sees listener_ and port_ once they are set.
    thread_ = std::thread([this] { Run(); });
}

LoopbackPrinter::~LoopbackPrinter() {
    // Run notices stop_ within one 20 ms poll, but join also waits for a behaviour that is still
    // running.
    stop_ = true;
    thread_.join();
    close(listener_);
}

NetworkAddress LoopbackPrinter::Address() const {
    return {family_ == Family::Ipv4 ? "127.0.0.1" : "::1", port_, true};
}

bool LoopbackPrinter::WaitServed(int count, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. served_ counts connections whose behaviour
    // has returned, however they ended.
    return servedChanged_.wait_for(lock, wait, [&] { return served_ >= count; });
}

void LoopbackPrinter::Run() {
    while (!stop_) {
        pollfd entry{listener_, POLLIN, 0};
        // The 20 ms timeout bounds how long Run takes to notice stop_.
        if (poll(&entry, 1, 20) <= 0) {
            continue;
        }
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        behaviour_(fd);
        // A behaviour that closed fd itself set it to -1, so the descriptor is not closed twice.
        if (fd >= 0) {
            close(fd);
        }
        // The count rises only after the close, so a test woken in WaitServed finds the connection
        // already closed.
        std::lock_guard lock(mutex_);
        ++served_;
        servedChanged_.notify_all();
    }
}

Received ReadUntilEnd(int fd, const Reading& reading) {
    Received received;
    std::string buffer(reading.chunk, '\0');
    const std::string status(reading.talkBack, '\x14');
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // Each poll waits the full reading.wait again, so the limit is measured as time without a
        // byte, not as total time.
        if (poll(&entry, 1, static_cast<int>(reading.wait.count())) <= 0) {
            received.end = ETIMEDOUT;
            return received;
        }
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        // recv returns 0 when the sender has shut down in order; end stays 0.
        if (n == 0) {
            return received;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            received.end = errno;
            return received;
        }
        received.bytes.append(buffer, 0, static_cast<size_t>(n));
        if (!status.empty()) {
            // With MSG_DONTWAIT, status that does not fit is dropped rather than blocking the
            // reader. MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
            [[maybe_unused]] const ssize_t sent =
                send(fd, status.data(), status.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (reading.pause.count() > 0) {
            std::this_thread::sleep_for(reading.pause);
        }
    }
}

uint16_t ClosedLoopbackPort() {
    uint16_t port = 0;
    // The port was free when it was bound; once the socket is closed nothing listens on it, unless
    // another socket takes it in the meantime.
    close(BoundLoopbackSocket(LoopbackPrinter::Family::Ipv4, port));
    return port;
}

void CloseAbortively(int& fd) {
    // l_onoff 1 with l_linger 0 makes close discard any unsent data and end the connection with a
    // reset instead of a FIN.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    fd = -1;
}

std::vector<Bytes> ChartPieces() {
    FakeInputs inputs;
    inputs.port = "COM1";
    RecordingNotice notice;
    RecordingSender sender;
    CommandSet actions(inputs, notice, sender);
    // Only the streamed pieces are returned; bytes from single sends are not included.
    actions.PrintCodePage();
    return sender.pieces;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) {
        all += piece;
    }
    return all;
}

Bytes Pattern(size_t size) {
    Bytes bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Multiplying by 7, which is odd, runs through all 256 values every 256 bytes. The i/251
        // term shifts later runs: without it byte 256 would equal byte 0, but with it byte 256 is
        // 1793 & 0xFF = 1 while byte 0 is 0.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}
