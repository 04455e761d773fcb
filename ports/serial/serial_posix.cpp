// SPDX-License-Identifier: MIT
// The serial device on Linux: termios2 for any speed, flock for exclusive use, non-blocking
// writes bounded by poll() and a drain that cannot outlast the write's deadline, every call
// that a driver may keep waiting bounded (ports/bounded_call.h).
#include "commands/errors.h"
#include "ports/bounded_call.h"
#include "ports/file_descriptor.h"
#include "ports/posix_io.h"
#include "ports/serial/serial_device.h"
#include "ports/syscalls.h"

// asm/termbits.h brings termios2 and BOTHER; it cannot be combined with <termios.h>, so the
// flush and drain calls below are made through ioctl.
#include <asm/termbits.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>

namespace {

using Clock = SteadyClock;

// Settings and queue calls return at once on every driver; the limit only guards against one
// that does not.
constexpr std::chrono::milliseconds kQuickCallLimit{2000};

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

struct SpeedCode {
    int bitsPerSecond;
    unsigned code;
};

constexpr SpeedCode kStandardSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// The standard speed code, or BOTHER to have the driver take c_ospeed as it stands.
unsigned SpeedCodeFor(int bitsPerSecond) {
    for (const SpeedCode& speed : kStandardSpeeds) {
        if (speed.bitsPerSecond == bitsPerSecond) {
            return speed.code;
        }
    }
    return BOTHER;
}

int Ioctl(int fd, unsigned long request, void* arg,
          Clock::time_point deadline = Clock::now() + kQuickCallLimit) {
    return BoundedCall(deadline, [&] { return sys().ioctl(fd, request, arg); });
}

void* IntArg(int value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// Pseudo-terminals and some adapters have no modem lines; that is not a failure.
bool NoModemLines(int errnum) {
    return errnum == ENOTTY || errnum == EINVAL;
}

// The device has gone away under the open port (hung up, unplugged).
bool DeviceGone(int errnum) {
    return errnum == EIO || errnum == ENXIO || errnum == ENODEV || errnum == EPIPE;
}

class PosixSerialDevice final : public SerialDevice {
public:
    explicit PosixSerialDevice(FileDescriptor fd) : fd_(std::move(fd)) {}
    ~PosixSerialDevice() override { Release(); }

    void SetSpeed(int bitsPerSecond) override;
    size_t Write(std::string_view data, std::chrono::milliseconds limit) override;
    std::string Read(Clock::time_point deadline) override;
    void DiscardInput() override;
    void SetOutputFlowControl(bool on) override;
    void Close() override;
    bool IsOpen() const noexcept override { return fd_.IsOpen(); }
    bool HasGone() const override;
    void LetGo() noexcept override;
    bool Hold() override;

private:
    [[noreturn]] void Fail(SerialStep step, int errnum);
    int WaitDrained(Clock::time_point deadline);
    void Release() noexcept;
    void ApplySettings();

    FileDescriptor fd_;
    int bitsPerSecond_ = 0;
    bool outputFlowControl_ = true;
    bool held_ = true; // opened for exclusive use
};

int TakeExclusiveUse(int fd);

void PosixSerialDevice::Fail(SerialStep step, int errnum) {
    if (DeviceGone(errnum)) {
        Release(); // a hung-up descriptor never works again; the next open gets a fresh one
    }
    throw SerialPortError(step, errnum);
}

void PosixSerialDevice::SetSpeed(int bitsPerSecond) {
    bitsPerSecond_ = bitsPerSecond;
    ApplySettings();
}

void PosixSerialDevice::SetOutputFlowControl(bool on) {
    outputFlowControl_ = on;
    ApplySettings();
}

// Turning IXON off restarts output that a received XOFF had stopped; tcflow(TCOON) would not.
void PosixSerialDevice::ApplySettings() {
    const int bitsPerSecond = bitsPerSecond_;
    termios2 settings{};
    if (Ioctl(fd_.Get(), TCGETS2, &settings) != 0) {
        Fail(SerialStep::SetLineSettings, errno);
    }
    const unsigned speed = SpeedCodeFor(bitsPerSecond);
    settings.c_iflag = (outputFlowControl_ ? IXON : 0) | IXOFF; // no IXANY: only XON resumes
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL | HUPCL | speed | (speed << IBSHIFT);
    settings.c_ispeed = static_cast<speed_t>(bitsPerSecond);
    settings.c_ospeed = static_cast<speed_t>(bitsPerSecond);
    std::memset(settings.c_cc, 0, sizeof settings.c_cc);
    settings.c_cc[VSTART] = kXon;
    settings.c_cc[VSTOP] = kXoff;
    if (Ioctl(fd_.Get(), TCSETS2, &settings) != 0) {
        Fail(SerialStep::SetLineSettings, errno);
    }
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    for (auto [request, bits] : {std::pair{TIOCMBIS, &dtr}, std::pair{TIOCMBIC, &rts}}) {
        if (Ioctl(fd_.Get(), request, bits) != 0 && !NoModemLines(errno)) {
            Fail(SerialStep::SetLineSettings, errno);
        }
    }
}

// Returns 0 once the output queue is empty, ETIMEDOUT at the deadline, or an errno.
int PosixSerialDevice::WaitDrained(Clock::time_point deadline) {
    for (;;) {
        int queued = 0;
        if (Ioctl(fd_.Get(), TIOCOUTQ, &queued, deadline) != 0) {
            return errno;
        }
        if (queued == 0) {
            break;
        }
        if (Clock::now() >= deadline) {
            return ETIMEDOUT;
        }
        // The driver signals no event when its queue empties, so it is sampled.
        const timespec pause{0, 1000000};
        if (BoundedCall(deadline, [&] { return nanosleep(&pause, nullptr); }) != 0) {
            return errno;
        }
    }
    // The queue is empty; this waits for what the adapter itself still holds to leave it. On
    // USB-serial adapters that do flow control in the chip, a printer holding XOFF keeps this
    // waiting for ever: the deadline interrupts it.
    return Ioctl(fd_.Get(), TCSBRK, IntArg(1), deadline) == 0 ? 0 : errno;
}

size_t PosixSerialDevice::Write(std::string_view data, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    WriteResult result = WriteAllWithin(fd_.Get(), data, {limit, false});
    if (result.error == 0) {
        result.error = WaitDrained(deadline);
    }
    if (result.error == ETIMEDOUT || result.error == ECANCELED) {
        // Dropped now, so that the rest can never reach the printer later as half a command.
        Ioctl(fd_.Get(), TCFLSH, IntArg(TCOFLUSH));
    }
    if (result.error != 0) {
        Fail(SerialStep::Write, result.error);
    }
    return result.written;
}

std::string PosixSerialDevice::Read(Clock::time_point deadline) {
    ReadResult result = ReadWithin(fd_.Get(), deadline);
    if (result.hungUp) {
        result.error = EIO;
    }
    if (result.error != 0) {
        Fail(SerialStep::Read, result.error);
    }
    return std::move(result.bytes);
}

void PosixSerialDevice::DiscardInput() {
    if (Ioctl(fd_.Get(), TCFLSH, IntArg(TCIFLUSH)) != 0) {
        Fail(SerialStep::Purge, errno);
    }
    // What the driver passed on before the flush, or in the moment since.
    if (const int error = DropWaitingInput(fd_.Get())) {
        Fail(SerialStep::Read, error);
    }
}

void PosixSerialDevice::Close() {
    if (Ioctl(fd_.Get(), TCFLSH, IntArg(TCIFLUSH)) != 0) {
        Fail(SerialStep::Purge, errno);
    }
    Release();
}

void PosixSerialDevice::Release() noexcept {
    fd_.Close(); // also drops the flock
}

bool PosixSerialDevice::HasGone() const {
    pollfd entry{fd_.Get(), POLLOUT, 0};
    return !fd_.IsOpen() ||
           (sys().poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
}

void PosixSerialDevice::LetGo() noexcept {
    if (held_ && fd_.IsOpen()) {
        sys().flock(fd_.Get(), LOCK_UN);
    }
    held_ = false;
}

bool PosixSerialDevice::Hold() {
    if (!held_ && fd_.IsOpen()) {
        held_ = TakeExclusiveUse(fd_.Get()) == 0;
    }
    return held_;
}

// Our own lock is a flock, which dies with the process that holds it, so that a killed run
// leaves nothing behind. A port that another program holds with TIOCEXCL is busy for us too,
// also where the kernel would let root past that flag; we never set or clear it ourselves.
int TakeExclusiveUse(int fd) {
    if (sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno;
    }
    int exclusive = 0;
    if (Ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        sys().flock(fd, LOCK_UN);
        return EBUSY;
    }
    return 0;
}

} // namespace

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, int bitsPerSecond) {
    FileDescriptor fd(BoundedCall(Clock::now() + kOpenCloseLimit, [&] {
        return sys().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    }));
    if (!fd.IsOpen()) {
        throw SerialPortError(SerialStep::OpenDevice, errno);
    }
    if (const int error = TakeExclusiveUse(fd.Get())) {
        throw SerialPortError(SerialStep::OpenDevice, error);
    }
    auto device = std::make_unique<PosixSerialDevice>(std::move(fd));
    device->SetSpeed(bitsPerSecond);
    return device;
}
