// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/controls.h"

#include <mutex>
#include <vector>

// The controls a window posts for the printer's thread, in order. Post() may be called from
// any thread and never blocks; the printer's thread polls PollFd(), which is readable while
// controls wait, and takes them with Take().
class ControlQueue {
public:
    ControlQueue();
    ~ControlQueue();
    ControlQueue(const ControlQueue&) = delete;
    ControlQueue& operator=(const ControlQueue&) = delete;

    void Post(Control control);
    std::vector<Control> Take();
    int PollFd() const { return pipe_[0]; }

private:
    std::mutex mutex_;
    std::vector<Control> waiting_;
    int pipe_[2] = {-1, -1};
};

class Printer;
// Hands the controls waiting in `queue` (if any) to the printer, as lines typed on standard
// input are: for the front ends after PollFd() was readable.
void ApplyWindowControls(ControlQueue* queue, Printer& printer);
