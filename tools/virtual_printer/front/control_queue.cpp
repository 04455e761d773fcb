// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/control_queue.h"

#include "tools/virtual_printer/printer.h"

#include <fcntl.h>
#include <unistd.h>

// The read end is non-blocking so that Take can drain it without waiting. Close-on-exec keeps both
// ends out of child processes.
ControlQueue::ControlQueue() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1; // then the printer finds the controls at its next turn
    }
}

ControlQueue::~ControlQueue() {
    for (int fd : pipe_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// A wake byte is written only when the queue goes from empty to one control. Later posts in the
// same batch add nothing to the pipe, and the non-blocking write never stalls the caller.
void ControlQueue::Post(Control control) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(control);
    if (waiting_.size() == 1 && pipe_[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = write(pipe_[1], &wake, 1);
    }
}

// The pipe is drained and the queue emptied under the same lock. A Post can then never write its
// wake byte between the two steps, which would leave a control waiting with the pipe drained, or a
// wake byte with nothing to take.
std::vector<Control> ControlQueue::Take() {
    const std::lock_guard lock(mutex_);
    char drained[64];
    while (pipe_[0] >= 0 && read(pipe_[0], drained, sizeof drained) > 0) {
    }
    std::vector<Control> taken;
    taken.swap(waiting_);
    return taken;
}

// A null queue does nothing. Controls are applied in the order they were posted.
void ApplyWindowControls(ControlQueue* queue, Printer& printer) {
    if (queue == nullptr) {
        return;
    }
    for (Control control : queue->Take()) {
        printer.SetState(control);
    }
}
