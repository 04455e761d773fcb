// SPDX-License-Identifier: MIT
#include "ports/file_descriptor.h"

#include "ports/bounded_call.h"
#include "ports/syscalls.h"

#include <cerrno>

int FileDescriptor::Close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    // The descriptor is gone after close() whatever it returns, so an interrupted close is not
    // made again; a driver still waiting at the limit is interrupted.
    const int fd = std::exchange(fd_, -1);
    const int result =
        BoundedCallOnce(SteadyClock::now() + kOpenCloseLimit, [fd] { return sys().close(fd); });
    return result == 0 || errno == EINTR ? 0 : errno;
}
