// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/pty_front_end.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/front/control_input.h"
#include "tools/virtual_printer/front/control_queue.h"
#include "tools/virtual_printer/front/line_settings.h"
#include "tools/virtual_printer/front/link_owner.h"
#include "tools/virtual_printer/front/outgoing.h"
#include "tools/virtual_printer/stop_signal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr int kPollMs = 50;
constexpr auto kIdleFlush = std::chrono::milliseconds(300); // a pause ends a text run
// At a stop the queue is read until it is empty; a sender still writing is cut off after more
// than the queue can hold (about 20 KB), or after this time whatever happens.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr long long kDrainBytes = 64 * 1024;

class PseudoTerminal {
public:
    PseudoTerminal(const Options& options, Printer& printer, ControlQueue* window)
        : options_(options), printer_(printer), controls_(STDIN_FILENO), window_(window) {}
    ~PseudoTerminal();
    std::string Open();
    void Run();

private:
    std::string OpenPort();
    bool WatchLineSettings();
    bool ReadOnce();
    void Drain();
    void TakeControls();
    // Sends the answers, and XOFF when the printer stops taking data, XON once it takes data
    // again and nothing waits at the port.
    void SendBack();
    size_t QueuedAtPort() const;
    void Send(char byte);
    // Whether XOFF holds the sender: --hold-xoff, or the printer is offline.
    bool Holding() const { return options_.holdXoff || !flowOn_; }

    const Options& options_;
    Printer& printer_;
    int master_ = -1;
    int slave_ = -1; // held open so that the port's settings and queue outlive each program open
    std::string name_;
    LinkOwner link_;
    std::optional<LineSettings> line_;
    long long received_ = 0;
    Clock::time_point lastByte_ = Clock::now();
    ControlInput controls_;
    ControlQueue* window_;
    Outgoing outgoing_;
    bool flowOn_ = true; // no XOFF sent for the printer's state
};

PseudoTerminal::~PseudoTerminal() {
    link_.Remove();
    for (int fd : {master_, slave_}) {
        if (fd >= 0) {
            close(fd); // the port hangs up
        }
    }
}

std::string PseudoTerminal::Open() {
    if (std::string refused = LinkOwner::Check(options_.link); !refused.empty()) {
        return refused;
    }
    if (std::string error = OpenPort(); !error.empty()) {
        return error;
    }
    // The port's own settings are taken before the link exists: no program can have opened
    // the port yet, so they are reported as what they are, not as settings a program made.
    const bool known = WatchLineSettings();
    std::string note;
    if (std::string error = link_.Create(options_.link, name_, &note); !error.empty()) {
        return error;
    }
    if (!note.empty()) {
        printer_.Note(note, true);
    }
    flowOn_ = printer_.TakesData();
    if (Holding()) {
        Send(kXoff);
        // The line discipline acts on it a moment later; the port is announced after that.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    printer_.Note("port: " + name_);
    if (options_.trace && known) {
        printer_.Note("line settings before any program opened the port: " +
                      DescribeLineSettings(*line_));
    }
    if (options_.trace) {
        printer_.Note(TraceHeader());
    }
    return {};
}

// Opens the pseudo-terminal pair with a raw slave, as a printer's device would be.
std::string PseudoTerminal::OpenPort() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        return std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    }
    name_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    // XON/XOFF output on from the start, so that an XOFF stops the port even before a program
    // sets it up, whether the printer is offline at start or goes offline later.
    raw.c_iflag |= IXON;
    tcsetattr(slave_, TCSANOW, &raw);
    return {};
}

void PseudoTerminal::Send(char byte) {
    outgoing_.Add(std::string_view(&byte, 1));
    outgoing_.WriteTo(master_, false);
}

size_t PseudoTerminal::QueuedAtPort() const {
    int queued = 0;
    return ioctl(master_, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<size_t>(queued) : 0;
}

void PseudoTerminal::SendBack() {
    outgoing_.Add(printer_.TakeAnswers());
    // While the printer cannot take data, it is stopped; it goes on only once the bytes sent
    // before the stop have been read, so that the port's queue never holds more than the
    // sender wrote in one go.
    const bool flowOn = printer_.TakesData() && (flowOn_ || QueuedAtPort() == 0);
    if (flowOn != flowOn_ && !options_.holdXoff) {
        outgoing_.Add(std::string(1, flowOn ? kXon : kXoff));
        if (options_.trace) {
            printer_.Note(flowOn ? "XON sent" : "XOFF sent");
        }
    }
    flowOn_ = flowOn;
    outgoing_.WriteTo(master_, false);
    if (const size_t dropped = outgoing_.TakeDropped(); dropped > 0) {
        printer_.Note(std::to_string(dropped) + " answer bytes dropped: the sender does not read");
    }
}

void PseudoTerminal::TakeControls() {
    for (const std::string& line : controls_.Read()) {
        printer_.ControlLine(line);
    }
}

// Reads the line settings; reports a change (after the first reading) in the trace. Returns
// whether the settings could be read.
bool PseudoTerminal::WatchLineSettings() {
    LineSettings now;
    try {
        now = ReadLineSettings(master_);
    } catch (const std::exception&) {
        return false;
    }
    if (line_ && *line_ == now) {
        return true;
    }
    const bool first = !line_;
    line_ = now;
    if (!first && options_.trace) {
        printer_.Note("line settings changed: " + DescribeLineSettings(now));
    }
    if (!first && Holding()) {
        Send(kXoff); // a program that sets the line up may have restarted output; stop it again
    }
    return true;
}

// Reads what the port holds, up to --hangup-after. Returns false when there was nothing.
bool PseudoTerminal::ReadOnce() {
    char buffer[4096];
    size_t want = std::min(sizeof buffer, printer_.Room());
    if (options_.hangupAfter >= 0) {
        want = std::min<size_t>(want, static_cast<size_t>(options_.hangupAfter - received_));
    }
    const ssize_t n = want == 0 ? 0 : read(master_, buffer, want);
    if (n <= 0) {
        return false;
    }
    received_ += n;
    lastByte_ = Clock::now();
    printer_.Receive(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
}

void PseudoTerminal::Run() {
    bool pending = false; // bytes since the last pause
    while (!StopRequested()) {
        // While the printer's receive buffer is full, the port's queue fills instead.
        const short wanted = static_cast<short>((printer_.HasRoom() ? POLLIN : 0) |
                                                (outgoing_.Empty() ? 0 : POLLOUT));
        pollfd entries[3] = {{master_, wanted, 0},
                             {controls_.PollFd(), POLLIN, 0},
                             {window_ != nullptr ? window_->PollFd() : -1, POLLIN, 0}};
        poll(entries, 3, printer_.WaitMs(kPollMs));
        // After the wait: a program sets the line up before it writes, so new settings are
        // reported ahead of the bytes sent under them.
        WatchLineSettings();
        if (entries[1].revents != 0) {
            TakeControls();
        }
        ApplyWindowControls(window_, printer_);
        if ((entries[0].revents & POLLIN) != 0 && ReadOnce()) {
            pending = true;
        } else if (pending && Clock::now() - lastByte_ >= kIdleFlush) {
            printer_.Pause();
            pending = false;
        }
        printer_.Tick();
        SendBack();
        if (options_.hangupAfter >= 0 && received_ >= options_.hangupAfter) {
            printer_.Note("hanging up after " + std::to_string(received_) + " bytes");
            break;
        }
    }
    Drain();
    printer_.EndOfStream();
}

// Everything the sender has written and the port still holds is read before the port goes.
void PseudoTerminal::Drain() {
    if (!StopRequested()) {
        return;
    }
    if (StopSignal() != 0) {
        printer_.Note(std::string("stopping on ") + SignalName(StopSignal()));
    }
    printer_.StopPacing();
    // Bounded in bytes and time: a sender that goes on writing must not keep the printer from
    // stopping.
    const auto end = Clock::now() + kDrainTime;
    const long long most = received_ + kDrainBytes;
    while (Clock::now() < end && received_ < most && ReadOnce()) {
    }
}

} // namespace

int RunPseudoTerminal(const Options& options, Printer& printer, ControlQueue* window) {
    PseudoTerminal port(options, printer, window);
    if (std::string error = port.Open(); !error.empty()) {
        const std::string line = "virtual-printer: " + error + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
        return 1;
    }
    port.Run();
    return printer.Flush() ? 0 : 1;
}
