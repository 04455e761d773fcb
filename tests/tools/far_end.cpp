// SPDX-License-Identifier: MIT
#include "tests/tools/far_end.h"

#include "tests/tools/printer_fixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

int OpenTerminal(const std::string& link, bool xonXoff) {
    // Non-blocking, so that Send and Read can poll against their own deadlines; O_NOCTTY keeps the
    // terminal from becoming the test's controlling terminal.
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    // If open or tcgetattr fails, the descriptor is returned unchanged (possibly -1), and Opened()
    // reports the -1.
    if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        if (xonXoff) {
            // With IXON, the line discipline stops output when the printer sends XOFF and resumes
            // it on XON.
            settings.c_iflag |= IXON;
        }
        tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Made non-blocking only after connecting, so connect itself waits for the loopback handshake.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

} // namespace

FarEnd::FarEnd(const VirtualPrinter& printer, Transport transport, bool xonXoff)
    : fd_(transport == Transport::Network ? Connect(printer.TcpPort())
                                          : OpenTerminal(printer.Link(), xonXoff)) {}

// Copying is deleted, so only this object closes the descriptor.
FarEnd::~FarEnd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Advances past each partial write; when nothing goes (a full buffer or XOFF), it polls up to 10
// ms for room and retries. The count can fall short, e.g. 0 when the port is held for the whole
// wait.
size_t FarEnd::Send(const Bytes& bytes, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    size_t done = 0;
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
        const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // send fails with ENOTSOCK on the pseudo-terminal, so the same bytes go through write; on
        // sockets, MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        if (n < 0 && errno == ENOTSOCK) { // the pseudo-terminal
            const ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
        }
        pollfd entry{fd_, POLLOUT, 0};
        poll(&entry, 1, 10);
    }
    return done;
}

Bytes FarEnd::Read(size_t count, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    Bytes got;
    // Reads one byte at a time so that flow-control bytes can be picked out; each poll waits only
    // for the time left, keeping the whole call within wait.
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd entry{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char byte = 0;
        const ssize_t n = read(fd_, &byte, 1);
        if (n <= 0) {
            // EAGAIN after a readable poll means try again; 0 (peer closed) or any other error
            // ends the read.
            if (n < 0 && errno == EAGAIN) {
                continue;
            }
            break;
        }
        // XON and XOFF never reach the result: the bytes 13 7E 11 give "7E", and Flow() becomes
        // "XOFF XON".
        if (byte == 0x11 || byte == 0x13) {
            flow_ += flow_.empty() ? "" : " ";
            flow_ += byte == 0x11 ? "XON" : "XOFF";
        } else {
            got += byte;
        }
    }
    return got;
}

const char* TransportName(FarEnd::Transport transport) {
    return transport == FarEnd::Transport::Network ? "Network" : "PseudoTerminal";
}
