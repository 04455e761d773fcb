// SPDX-License-Identifier: MIT
#include "ports/device/device_channel.h"

#include "commands/errors.h"
#include "ports/bounded_call.h"
#include "ports/posix_io.h"
#include "ports/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/lp.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kNotOpenForOutput = 105;
constexpr int kFileNotOpen = 103;
constexpr int kMaxLinks = 40; // as the kernel's own limit on symbolic links in a path
// Opens of a file that others create and remove again between ours; one retry is what a race
// between two sends needs.
constexpr int kCreateAttempts = 3;

// Blocks SIGPIPE for the calling thread while it lives, and takes back one that a write raised
// meanwhile: a FIFO whose reader has gone answers a write with SIGPIPE as well as EPIPE, and
// the signal's default would end the program. Only FIFO channels pay for it.
class BrokenPipeGuard {
public:
    explicit BrokenPipeGuard(bool active) : active_(active) {
        if (active_) {
            sigemptyset(&pipe_);
            sigaddset(&pipe_, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
        }
    }
    ~BrokenPipeGuard() {
        if (active_) {
            pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        }
    }
    void TakeBackSignal() {
        const timespec now{};
        if (active_) {
            sigtimedwait(&pipe_, nullptr, &now);
        }
    }

private:
    bool active_;
    sigset_t pipe_{};
    sigset_t saved_{};
};

// Where a new file named `path` would really be created: every symbolic link followed (a
// dangling last one included) and every "." and ".." resolved. nullopt, with errno set, when
// the place cannot be resolved (a missing folder, a link loop).
std::optional<fs::path> CreationPlace(const std::string& path) {
    fs::path place = fs::absolute(path);
    for (int links = 0;; ++links) {
        struct stat info {};
        if (lstat(place.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(place, error);
        place = target.is_absolute() ? target : place.parent_path() / target;
    }
    char* folder = realpath(place.parent_path().c_str(), nullptr);
    if (folder == nullptr) {
        return std::nullopt;
    }
    fs::path created = fs::path(folder) / place.filename();
    std::free(folder);
    return created;
}

// /dev's own file system, mounted a second time elsewhere (a bind mount, devtmpfs mounted
// again): the same device number as /dev's. Only where /dev is a file system of its own, or
// every folder of the root file system would count.
bool OnTheDevFileSystem(const fs::path& folder) {
    struct stat devices {};
    struct stat root {};
    struct stat info {};
    return stat("/dev", &devices) == 0 && stat("/", &root) == 0 && devices.st_dev != root.st_dev &&
           stat(folder.c_str(), &info) == 0 && info.st_dev == devices.st_dev;
}

// Devices live under /dev; a file created there would hide a missing printer behind a file
// nobody reads.
bool WhereDevicesLive(const fs::path& place) {
    const std::string text = place.string();
    return text == "/dev" || text.starts_with("/dev/") || OnTheDevFileSystem(place.parent_path());
}

int OpenBounded(const char* path, int flags) {
    return BoundedCall(SteadyClock::now() + kOpenCloseLimit,
                       [&] { return sys().open(path, flags, 0666); });
}

// Opens what exists at `path` (a device, a FIFO, a regular file), or creates a regular file
// there unless it would land where devices live. Nothing is emptied yet: that waits until the
// file is ours alone. Throws DeviceError.
FileDescriptor OpenOrCreate(const std::string& path) {
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 1;; ++attempt) {
        FileDescriptor fd(OpenBounded(path.c_str(), flags));
        if (fd.IsOpen()) {
            return fd;
        }
        if (errno != ENOENT) {
            throw DeviceError::FromErrno(errno);
        }
        const std::optional<fs::path> place = CreationPlace(path);
        if (!place) {
            throw DeviceError::FromErrno(errno);
        }
        if (WhereDevicesLive(*place)) {
            throw DeviceError::FromErrno(ENOENT);
        }
        FileDescriptor created(OpenBounded(place->c_str(), flags | O_CREAT | O_EXCL));
        if (created.IsOpen()) {
            return created;
        }
        // Another send created the file between the two opens: it is opened as it now is.
        if (errno != EEXIST || attempt == kCreateAttempts) {
            throw DeviceError::FromErrno(errno);
        }
    }
}

// /dev/null, /dev/zero and /dev/full keep nothing that is sent to them, so nothing sent there
// can mix: every sender may use them at once.
bool KeepsNothing(const struct stat& info) {
    if (!S_ISCHR(info.st_mode)) {
        return false;
    }
    for (const char* sink : {"/dev/null", "/dev/zero", "/dev/full"}) {
        struct stat sinkInfo {};
        if (stat(sink, &sinkInfo) == 0 && S_ISCHR(sinkInfo.st_mode) &&
            sinkInfo.st_rdev == info.st_rdev) {
            return true;
        }
    }
    return false;
}

// The device for this channel alone, with the serial layer's kind of lock (a flock on the open
// file): every port name, link and leg that leads to the same device or file meets the same
// lock, and a killed sender leaves none behind. Another sender holding it fails with
// EWOULDBLOCK. A file system that cannot lock at all does not stop the send.
void TakeExclusiveUse(int fd) {
    if (sys().flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        throw DeviceError::FromErrno(EWOULDBLOCK);
    }
}

// The kernel's device numbers of USB printers (usblp) and parallel printer ports (lp).
constexpr unsigned kUsbMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;
constexpr unsigned kParallelPrinterMajor = 6;

DeviceChannel::Kind KindOf(const struct stat& info) {
    if (!S_ISCHR(info.st_mode)) {
        return DeviceChannel::Kind::File;
    }
    if (major(info.st_rdev) == kUsbMajor && minor(info.st_rdev) < kUsbPrinterMinors) {
        return DeviceChannel::Kind::UsbPrinter;
    }
    return major(info.st_rdev) == kParallelPrinterMajor ? DeviceChannel::Kind::ParallelPort
                                                        : DeviceChannel::Kind::OtherDevice;
}

} // namespace

DeviceChannel DeviceChannel::OpenForOutput(const std::string& path,
                                           std::chrono::milliseconds stallLimit) {
    FileDescriptor fd = OpenOrCreate(path);
    struct stat info {};
    if (sys().fstat(fd.Get(), &info) != 0) {
        throw DeviceError(kNotOpenForOutput); // fd's destructor releases the handle
    }
    if (!KeepsNothing(info)) {
        TakeExclusiveUse(fd.Get());
    }
    // Emptied only now that no other sender can be writing it.
    if (S_ISREG(info.st_mode) && sys().ftruncate(fd.Get(), 0) != 0) {
        throw DeviceError::FromErrno(errno);
    }
    DeviceChannel channel(std::move(fd), S_ISCHR(info.st_mode), S_ISFIFO(info.st_mode), stallLimit);
    channel.kind_ = KindOf(info);
    return channel;
}

void DeviceChannel::Write(std::string_view piece) {
    if (!IsOpen()) {
        throw DeviceError(kNotOpenForOutput);
    }
    pending_ += piece;
    if (passesOnEachWrite_) {
        PassOnPending();
    }
}

void DeviceChannel::Close() {
    if (!IsOpen()) {
        throw DeviceError(kFileNotOpen);
    }
    PassOnPending();
    if (const int error = fd_.Close()) {
        throw DeviceError::FromErrno(error);
    }
}

// On failure the unsent rest is dropped, so that nothing of it reaches the device later.
void DeviceChannel::PassOnPending() {
    BrokenPipeGuard guard(isFifo_);
    const WriteResult result = WriteAllWithin(fd_.Get(), pending_, {stallLimit_, true});
    if (result.error == EPIPE) {
        guard.TakeBackSignal();
    }
    pending_.clear();
    if (result.error != 0) {
        throw DeviceError::FromErrno(result.error);
    }
}

namespace {

// LPIOC_GET_DEVICE_ID(len) of usblp: the ID with its length in two big-endian bytes first.
constexpr unsigned kDeviceIdSize = 1024;
// usblp asks the printer itself for its status and its ID, over USB control transfers.
constexpr std::chrono::milliseconds kStatusCallLimit{1000};
unsigned long GetDeviceIdRequest() {
    return _IOC(_IOC_READ, 'P', 1, kDeviceIdSize);
}

} // namespace

DeviceChannel DeviceChannel::OpenForQuery(const std::string& path) {
    FileDescriptor fd(OpenBounded(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        throw DeviceError::FromErrno(errno);
    }
    struct stat info {};
    if (sys().fstat(fd.Get(), &info) != 0) {
        throw DeviceError(kNotOpenForOutput);
    }
    DeviceChannel channel(std::move(fd), S_ISCHR(info.st_mode), S_ISFIFO(info.st_mode),
                          kDefaultStallLimit);
    channel.kind_ = KindOf(info);
    channel.readable_ = channel.kind_ == Kind::UsbPrinter || channel.kind_ == Kind::OtherDevice;
    return channel;
}

bool DeviceChannel::RepliesPossible() const noexcept {
    return IsOpen() && readable_ && !oneWay_;
}

bool DeviceChannel::WriteWithin(std::string_view piece,
                                std::chrono::steady_clock::time_point deadline) {
    if (!IsOpen()) {
        throw DeviceError(kNotOpenForOutput);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    const WriteResult result =
        WriteAllWithin(fd_.Get(), piece, {std::max(left, std::chrono::milliseconds(0)), false});
    if (result.error == ETIMEDOUT) {
        return false;
    }
    if (result.error != 0) {
        throw DeviceError::FromErrno(result.error);
    }
    return true;
}

std::string DeviceChannel::Read(std::chrono::steady_clock::time_point deadline) {
    if (!RepliesPossible()) {
        return {};
    }
    ReadResult result = ReadWithin(fd_.Get(), deadline);
    if (result.error == EINVAL) {
        oneWay_ = true; // usblp on a printer without a way back
        return {};
    }
    if (result.hungUp) {
        result.error = EIO;
    }
    if (result.error != 0) {
        throw DeviceError::FromErrno(result.error);
    }
    return std::move(result.bytes);
}

void DeviceChannel::DiscardInput() {
    if (!RepliesPossible()) {
        return;
    }
    const int error = DropWaitingInput(fd_.Get());
    if (error == EINVAL) {
        oneWay_ = true;
    } else if (error != 0) {
        throw DeviceError::FromErrno(error);
    }
}

std::optional<uint8_t> DeviceChannel::PortStatus() {
    if (!IsOpen() || (kind_ != Kind::UsbPrinter && kind_ != Kind::ParallelPort)) {
        return std::nullopt;
    }
    int status = 0;
    const int result = BoundedCall(SteadyClock::now() + kStatusCallLimit,
                                   [&] { return sys().ioctl(fd_.Get(), LPGETSTATUS, &status); });
    if (result != 0) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(status);
}

std::string DeviceChannel::DeviceId() {
    if (!IsOpen() || kind_ != Kind::UsbPrinter) {
        return {};
    }
    std::string buffer(kDeviceIdSize, '\0');
    const int result = BoundedCall(SteadyClock::now() + kStatusCallLimit, [&] {
        return sys().ioctl(fd_.Get(), GetDeviceIdRequest(), buffer.data());
    });
    if (result < 0) {
        return {};
    }
    const size_t length = (static_cast<uint8_t>(buffer[0]) << 8) | static_cast<uint8_t>(buffer[1]);
    if (length < 2 || length > kDeviceIdSize) {
        return {};
    }
    return buffer.substr(2, length - 2);
}
