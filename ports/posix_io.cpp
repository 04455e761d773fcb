// SPDX-License-Identifier: MIT
#include "ports/posix_io.h"

#include "ports/bounded_call.h"
#include "ports/syscalls.h"

#include <cerrno>
#include <thread>
#include <vector>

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

namespace {

// A descriptor that reports input and then reads nothing is looked at again after this pause.
constexpr auto kEmptyReadPause = std::chrono::milliseconds(2);
// Dropping waiting input never waits; a driver that does anyway is interrupted after this.
constexpr auto kDropLimit = std::chrono::milliseconds(500);

bool Retry(int errnum) {
    return errnum == EAGAIN || errnum == EWOULDBLOCK || errnum == EINTR;
}

} // namespace

ReadResult ReadWithin(int fd, SteadyClock::time_point deadline, size_t most) {
    std::vector<char> buffer(most);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            return {};
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = BoundedCall(
            deadline, [&] { return sys().poll(&entry, 1, static_cast<int>(left.count())); });
        if (ready < 0) {
            return errno == ETIMEDOUT ? ReadResult{} : ReadResult{{}, errno, false};
        }
        if (ready == 0) {
            continue; // the deadline is looked at again
        }
        const ssize_t n =
            BoundedCall(deadline, [&] { return sys().read(fd, buffer.data(), buffer.size()); });
        if (n > 0) {
            return {std::string(buffer.data(), static_cast<size_t>(n)), 0, false};
        }
        if (n < 0 && errno == ETIMEDOUT) {
            return {};
        }
        if (n < 0 && !Retry(errno)) {
            return {{}, errno, false};
        }
        if (n == 0 && (entry.revents & (POLLHUP | POLLERR)) != 0) {
            return {{}, 0, true};
        }
        if (n == 0) {
            std::this_thread::sleep_for(kEmptyReadPause);
        }
    }
}

int DropWaitingInput(int fd, size_t most) {
    // Non-blocking reads return at once; the bound is for a driver that blocks all the same.
    const auto deadline = SteadyClock::now() + kDropLimit;
    char buffer[4096];
    for (size_t dropped = 0; dropped < most;) {
        const ssize_t n =
            BoundedCall(deadline, [&] { return sys().read(fd, buffer, sizeof buffer); });
        if (n > 0) {
            dropped += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}
