// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/tcp_front_end.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/front/listen_address.h"
#include "tools/virtual_printer/stop_signal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kStatusOk = 0x12; // the answer to DLE EOT 1: online, no error
constexpr int kPollMs = 50;
constexpr int kBacklog = 8;
constexpr auto kIdleFlush = std::chrono::milliseconds(300);
constexpr auto kTalkBackEvery = std::chrono::milliseconds(250);
// At a stop the bytes queued then are read; a sender still writing is cut off after those, or
// after this time whatever happens.
constexpr auto kDrainTime = std::chrono::seconds(2);

std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// One accepted connection, served until the sender closes it, it fails, --hangup-after is
// reached or the printer stops.
class Connection {
public:
    Connection(int fd, const Options& options, Printer& printer)
        : fd_(fd), options_(options), printer_(printer) {}
    ~Connection() { close(fd_); }
    void Serve();

private:
    enum class Read { Data, Nothing, Ended };
    Read ReadOnce();
    bool Wait(short events);
    void TalkBack();

    int fd_;
    const Options& options_;
    Printer& printer_;
    long long received_ = 0;
    std::string end_;
    Clock::time_point lastByte_ = Clock::now();
    Clock::time_point lastStatus_{};
};

bool Connection::Wait(short events) {
    pollfd entry{fd_, events, 0};
    return poll(&entry, 1, kPollMs) > 0;
}

Connection::Read Connection::ReadOnce() {
    char buffer[4096];
    size_t want = sizeof buffer;
    if (options_.hangupAfter >= 0) {
        want = std::min<size_t>(want, static_cast<size_t>(options_.hangupAfter - received_));
    }
    const ssize_t n = recv(fd_, buffer, want, MSG_DONTWAIT);
    if (n > 0) {
        received_ += n;
        lastByte_ = Clock::now();
        printer_.Receive(std::string_view(buffer, static_cast<size_t>(n)));
        TalkBack();
        return Read::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return Read::Nothing;
    }
    end_ = n == 0 ? "closed by the sender" : Failure("failed");
    return Read::Ended;
}

void Connection::TalkBack() {
    if (options_.talkBack && lastByte_ - lastStatus_ >= kTalkBackEvery) {
        // Never blocks and never raises SIGPIPE: a sender that does not read loses the byte.
        [[maybe_unused]] ssize_t n = send(fd_, &kStatusOk, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        lastStatus_ = lastByte_;
    }
}

void Connection::Serve() {
    bool pending = false;
    while (!StopRequested() && end_.empty()) {
        if (options_.hangupAfter >= 0 && received_ >= options_.hangupAfter) {
            end_ = "hung up"; // the note below adds how many bytes came
            break;
        }
        if (options_.holdXoff) {
            // Takes nothing and keeps the connection, as a printer out of paper does: the
            // sender's data, and its end, wait unread in the buffers. Closing with them unread
            // would reset the connection, so only a reset from the sender or the stop ends it.
            pollfd entry{fd_, 0, 0};
            if (poll(&entry, 1, kPollMs) > 0 && (entry.revents & (POLLERR | POLLHUP)) != 0) {
                end_ = "reset by the sender";
            }
            continue;
        }
        const Read read = Wait(POLLIN) ? ReadOnce() : Read::Nothing;
        if (read == Read::Data) {
            pending = true;
        } else if (read == Read::Nothing && pending && Clock::now() - lastByte_ >= kIdleFlush) {
            printer_.Pause();
            pending = false;
        }
    }
    if (StopRequested() && end_.empty() && !options_.holdXoff) {
        int queued = 0;
        ioctl(fd_, FIONREAD, &queued);
        const auto until = Clock::now() + kDrainTime;
        const long long most = received_ + queued;
        while (Clock::now() < until && received_ < most && ReadOnce() == Read::Data) {
        }
        end_ = end_.empty() ? "ended by the stop" : end_;
    }
    printer_.EndOfStream();
    printer_.Note("connection " + (end_.empty() ? std::string("ended") : end_) + " after " +
                  std::to_string(received_) + " bytes");
}

class Listener {
public:
    Listener(const Options& options, Printer& printer) : options_(options), printer_(printer) {}
    ~Listener() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    std::string Open();
    void Run();

private:
    const Options& options_;
    Printer& printer_;
    int fd_ = -1;
    int connections_ = 0;
};

std::string Listener::Open() {
    std::string error;
    const std::optional<ListenAddress> address = ParseListenAddress(options_.listen, &error);
    if (!address) {
        return error;
    }
    const auto* where = reinterpret_cast<const sockaddr*>(&address->address);
    fd_ = socket(where->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return Failure("cannot make a socket");
    }
    if (bind(fd_, where, address->length) != 0) {
        return Failure("cannot listen on " + DescribeAddress(where, address->length));
    }
    if (listen(fd_, kBacklog) != 0) {
        return Failure("cannot listen");
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    printer_.Note("listening on " + DescribeAddress(reinterpret_cast<sockaddr*>(&bound), length));
    if (options_.trace) {
        printer_.Note(TraceHeader());
    }
    printer_.Flush();
    return {};
}

void Listener::Run() {
    while (!StopRequested()) {
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, kPollMs) <= 0) {
            continue;
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            continue; // the peer went away before it was taken, or a signal
        }
        printer_.Note("connection " + std::to_string(++connections_) + " from " +
                      DescribeAddress(reinterpret_cast<sockaddr*>(&peer), length));
        Connection(fd, options_, printer_).Serve();
    }
    if (StopSignal() != 0) {
        printer_.Note(std::string("stopping on ") + SignalName(StopSignal()));
    }
}

} // namespace

int RunNetwork(const Options& options, Printer& printer) {
    Listener listener(options, printer);
    if (std::string error = listener.Open(); !error.empty()) {
        const std::string line = "virtual-printer: " + error + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
        return 1;
    }
    listener.Run();
    return printer.Flush() ? 0 : 1;
}
