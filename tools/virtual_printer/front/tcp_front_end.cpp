// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/tcp_front_end.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/front/control_input.h"
#include "tools/virtual_printer/front/control_queue.h"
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

// Where the controls come from: lines typed on standard input, and a window's queue.
struct ControlSources {
    ControlInput typed{STDIN_FILENO};
    ControlQueue* window = nullptr;
};

// Polls `fd` for `events` and the controls, until the printer has something to do; hands the
// controls to the printer and lets its time pass. Returns the events that came on `fd`.
short WaitWithControls(int fd, short events, ControlSources& controls, Printer& printer) {
    pollfd entries[3] = {{fd, events, 0},
                         {controls.typed.PollFd(), POLLIN, 0},
                         {controls.window != nullptr ? controls.window->PollFd() : -1, POLLIN, 0}};
    const int ready = poll(entries, 3, printer.WaitMs(kPollMs));
    if (ready > 0 && entries[1].revents != 0) {
        for (const std::string& line : controls.typed.Read()) {
            printer.ControlLine(line);
        }
    }
    ApplyWindowControls(controls.window, printer);
    printer.Tick();
    return ready > 0 ? entries[0].revents : 0;
}

// One accepted connection, served until the sender closes it, it fails, --hangup-after is
// reached or the printer stops. While the printer's receive buffer is full (it is offline and
// holds what it was sent) the connection is not read: the sender's window fills, as with a
// printer out of paper. Until then it is read, so that the real-time queries a sender sends
// after its data are answered.
class Connection {
public:
    Connection(int fd, const Options& options, Printer& printer, ControlSources& controls)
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
    ControlSources& controls_;
    Outgoing outgoing_;
    long long received_ = 0;
    std::string end_;
    Clock::time_point lastByte_ = Clock::now();
};

Connection::Read Connection::ReadOnce() {
    char buffer[4096];
    size_t want = std::min(sizeof buffer, printer_.Room());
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
        printer_.StopPacing();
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
    Listener(const Options& options, Printer& printer, ControlQueue* window)
        : options_(options), printer_(printer) {
        controls_.window = window;
    }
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
    ControlSources controls_;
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
    // A paced printer offers a window near its buffer's size (the system's least at most), as
    // a printer's network interface does, so that a sender is held soon after the buffer fills.
    // Set before listen(), it holds for every connection taken.
    const int window = static_cast<int>(options_.buffer);
    if (printer_.Paced() && setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window) != 0) {
        return Failure("cannot set the receive window");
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

int RunNetwork(const Options& options, Printer& printer, ControlQueue* window) {
    Listener listener(options, printer, window);
    if (std::string error = listener.Open(); !error.empty()) {
        const std::string line = "virtual-printer: " + error + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
        return 1;
    }
    listener.Run();
    return printer.Flush() ? 0 : 1;
}
