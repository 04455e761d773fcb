// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Lines typed on standard input (or any descriptor), read only when poll() says there is
// something, so that reading never blocks and the descriptor is left as it was set up.
// Input that ends (a pipe closed, /dev/null, Ctrl+D) is left alone from then on: that changes
// nothing. A terminal of which this program is in the background is not read (reading it would
// stop the program); it is read again once the program is brought to the foreground.
class ControlInput {
public:
    static constexpr size_t kLongestLine = 256; // a longer line is given out cut to this

    explicit ControlInput(int fd);
    // The descriptor to poll for reading now, or -1.
    int PollFd() const;
    // Reads what is there (call after poll() reported it readable); returns the complete
    // lines, without their line ends.
    std::vector<std::string> Read();
    bool Ended() const { return ended_; }

private:
    int fd_;
    bool ended_ = false;
    bool skipping_ = false; // the rest of a line that was too long
    std::string partial_;
};
