// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/tcp_front_end.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/front/control_input.h"
#include "tools/virtual_printer/front/listen_address.h"
#include "tools/virtual_printer/front/outgoing.h"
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

constexpr int kPollMs = 50;
constexpr int kBacklog = 8;
constexpr auto kIdleFlush = std::chrono::milliseconds(300);
// At a stop the bytes queued then are read; a sender still writing is cut off after those, or
// after this time whatever happens.
constexpr auto kDrainTime = std::chrono::seconds(2);

std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Polls `fd` for `events` and the control input; hands the lines typed to the printer.
// Returns the events that came on `fd`.
short WaitWithControls(int fd, short events, ControlInput& controls, Printer& printer) {
    pollfd entries[2] = {{fd, events, 0}, {controls.PollFd(), POLLIN, 0}};
    if (poll(entries, 2, kPollMs) <= 0) {
        return 0;
    }
    if (entries[1].revents != 0) {
        for (const std::string& line : controls.Read()) {
            printer.ControlLine(line);
        }
    }
    return entries[0].revents;
}

// One accepted connection, served until the sender closes it, it fails, --hangup-after is
// reached or the printer stops. While the printer's receive buffer is full (it is offline and
// holds what it was sent) the connection is not read: the sender's window fills, as with a
// printer out of paper. Until then it is read, so that the real-time queries a sender sends
// after its data are answered.
class Connection {
public:
    Connection(int fd, const Options& options, Printer& printer, ControlInput& controls)
        : fd_(fd), options_(options), printer_(printer), controls_(controls) {}
    ~Connection() { close(fd_); }
    void Serve();

private:
    enum class Read { Data, Nothing, Ended };
    Read ReadOnce();
    void SendBack();

    int fd_;
    const Options& options_;
    Printer& printer_;
    ControlInput& controls_;
    Outgoing outgoing_;
    long long received_ = 0;
    std::string end_;
    Clock::time_point lastByte_ = Clock::now();
};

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
        return Read::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return Read::Nothing;
    }
    end_ = n == 0 ? "closed by the sender" : Failure("failed");
    return Read::Ended;
}

void Connection::SendBack() {
    outgoing_.Add(printer_.TakeAnswers());
    outgoing_.WriteTo(fd_, true); // a sender gone away ends the connection when it is read
    if (const size_t dropped = outgoing_.TakeDropped(); dropped > 0) {
        printer_.Note(std::to_string(dropped) + " answer bytes dropped: the sender does not read");
    }
}

void Connection::Serve() {
    bool pending = false;
    while (!StopRequested() && end_.empty()) {
        if (options_.hangupAfter >= 0 && received_ >= options_.hangupAfter) {
            end_ = "hung up"; // the note below adds how many bytes came
            break;
        }
        // With --hold-xoff or a full receive buffer it takes nothing and keeps the connection,
        // as a printer out of paper does: the sender's data, and its end, wait unread in the
        // buffers. Closing with them unread would reset the connection, so only a reset from
        // the sender or the stop ends it.
        const bool reading = !options_.holdXoff && printer_.HasRoom();
        const short wanted =
            static_cast<short>((reading ? POLLIN : 0) | (outgoing_.Empty() ? 0 : POLLOUT));
        const short ready = WaitWithControls(fd_, wanted, controls_, printer_);
        if (!reading && (ready & (POLLERR | POLLHUP)) != 0) {
            end_ = "reset by the sender";
        }
        const bool readable = (ready & (POLLIN | POLLHUP | POLLERR)) != 0;
        const Read read = reading && readable ? ReadOnce() : Read::Nothing;
        SendBack();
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
    Listener(const Options& options, Printer& printer)
        : options_(options), printer_(printer), controls_(STDIN_FILENO) {}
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
    ControlInput controls_;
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
        const short ready = WaitWithControls(fd_, POLLIN, controls_, printer_);
        printer_.TakeAnswers(); // status blocks for a sender that is not connected are lost
        if ((ready & POLLIN) == 0) {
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
        Connection(fd, options_, printer_, controls_).Serve();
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
