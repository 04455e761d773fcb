// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/control_input.h"

#include <cerrno>
#include <unistd.h>

ControlInput::ControlInput(int fd) : fd_(fd) {}

int ControlInput::PollFd() const {
    if (ended_ || fd_ < 0) {
        return -1;
    }
    // A background job that reads its terminal is stopped by SIGTTIN.
    if (isatty(fd_) && tcgetpgrp(fd_) != getpgrp()) {
        return -1;
    }
    return fd_;
}

std::vector<std::string> ControlInput::Read() {
    std::vector<std::string> lines;
    char buffer[1024];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EIO)) {
        ended_ = true; // the end, or input that cannot be read: nothing changes
    }
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n') {
            if (!skipping_) {
                lines.push_back(partial_);
            }
            partial_.clear();
            skipping_ = false;
        } else if (!skipping_) {
            partial_ += c;
            if (partial_.size() == kLongestLine) {
                lines.push_back(partial_);
                partial_.clear();
                skipping_ = true;
            }
        }
    }
    return lines;
}
