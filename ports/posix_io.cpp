// SPDX-License-Identifier: MIT
#include "ports/posix_io.h"

#include "ports/bounded_call.h"
#include "ports/syscalls.h"

#include <cerrno>

namespace {

// Waits until `fd` can take bytes or `deadline` passes. Returns 0, ETIMEDOUT, ECANCELED or an
// errno.
int WaitWritable(int fd, SteadyClock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd entry{fd, POLLOUT, 0};
        const int ready = BoundedCall(
            deadline, [&] { return sys().poll(&entry, 1, static_cast<int>(left.count())); });
        if (ready > 0) {
            return 0; // writable, or an error that the next write reports
        }
        if (ready < 0) {
            return errno;
        }
    }
}

} // namespace

WriteResult WriteAllWithin(int fd, std::string_view data, WriteLimit limit) {
    WriteResult result;
    auto deadline = SteadyClock::now() + limit.wait;
    while (result.written < data.size()) {
        const std::string_view rest = data.substr(result.written);
        const ssize_t n =
            BoundedCall(deadline, [&] { return sys().write(fd, rest.data(), rest.size()); });
        if (n > 0) {
            result.written += static_cast<size_t>(n);
            if (limit.restartOnProgress) {
                deadline = SteadyClock::now() + limit.wait;
            }
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            result.error = errno;
            return result;
        }
        if (const int waitError = WaitWritable(fd, deadline)) {
            result.error = waitError;
            return result;
        }
    }
    return result;
}
