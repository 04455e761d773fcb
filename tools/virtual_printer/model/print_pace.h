// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// The time a printer's mechanism takes: printing a line and feeding paper move the paper at
// `mmPerSecond` (at 203 dots an inch), one motion after the other. A pace of 0 is a printer
// that prints at once. Plain arithmetic on the time points it is given, so that it can be
// tried with any clock.
class PrintPace {
public:
    using Clock = std::chrono::steady_clock;

    explicit PrintPace(int mmPerSecond = 0) : mmPerSecond_(mmPerSecond) {}
    bool On() const { return mmPerSecond_ > 0; }
    // The paper moved `dots` (a line printed, a feed), starting once the motion before it has
    // ended and no earlier than `now`.
    void Moved(long long dots, Clock::time_point now);
    // Whether the mechanism is still moving at `now`: the next command waits for it.
    bool Busy(Clock::time_point now) const { return now < freeAt_; }
    // When the last motion ends.
    Clock::time_point FreeAt() const { return freeAt_; }
    // How long `dots` of paper take.
    Clock::duration TimeFor(long long dots) const;

private:
    int mmPerSecond_;
    Clock::time_point freeAt_{};
};
