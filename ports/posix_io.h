// SPDX-License-Identifier: MIT
#pragma once

#include "ports/bounded_call.h"

#include <chrono>
#include <string>
#include <string_view>

// How long a write may wait for the device to take bytes.
struct WriteLimit {
    std::chrono::milliseconds wait;
    // true: `wait` is the longest time without progress; false: for the whole write.
    bool restartOnProgress;
};

struct WriteResult {
    size_t written = 0;
    int error = 0; // 0 when everything was written; ETIMEDOUT when the limit was reached
};

// Writes all of `data` to the non-blocking descriptor `fd`, waiting for room with poll().
// Retries on EINTR and loops over partial writes; stops at the first other error.
WriteResult WriteAllWithin(int fd, std::string_view data, WriteLimit limit);

struct ReadResult {
    std::string bytes;   // empty at the deadline
    int error = 0;       // the errno of a failed poll or read (EIO after a hang-up, EINVAL, ...)
    bool hungUp = false; // the other end has gone: nothing more will ever arrive
};

// Waits until the non-blocking `fd` has input or `deadline` passes, then reads what is there
// (at most `most` bytes). A descriptor that reports input but reads nothing (a terminal whose
// reads return at once, /dev/null) is looked at again until the deadline.
ReadResult ReadWithin(int fd, SteadyClock::time_point deadline, size_t most = 512);

// Reads and drops whatever is waiting on the non-blocking `fd`, at most `most` bytes, without
// waiting. Returns 0, or the errno of a failed read.
int DropWaitingInput(int fd, size_t most = 64 * 1024);
