#include "ports/device_channel.h"

#include "commands/errors.h"
#include "ports/bounded_call.h"
#include "ports/posix_io.h"
#include "ports/syscalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kNotOpenForOutput = 105;
constexpr int kFileNotOpen = 103;

} // namespace

DeviceChannel DeviceChannel::OpenForOutput(const std::string& path,
                                           std::chrono::milliseconds stallLimit) {
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Creating a file under /dev would hide a missing printer behind a file nobody reads.
    if (!path.starts_with("/dev/")) {
        flags |= O_CREAT | O_TRUNC;
    }
    FileDescriptor fd(BoundedCall(SteadyClock::now() + kOpenCloseLimit,
                                  [&] { return sys().open(path.c_str(), flags, 0666); }));
    if (!fd.IsOpen()) {
        throw DeviceError::FromErrno(errno);
    }
    struct stat info {};
    if (sys().fstat(fd.Get(), &info) != 0) {
        throw DeviceError(kNotOpenForOutput); // fd's destructor releases the handle
    }
    return DeviceChannel(std::move(fd), S_ISCHR(info.st_mode), stallLimit);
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
    const WriteResult result = WriteAllWithin(fd_.Get(), pending_, {stallLimit_, true});
    pending_.clear();
    if (result.error != 0) {
        throw DeviceError::FromErrno(result.error);
    }
}
