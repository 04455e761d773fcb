// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/print_pace.h"

#include <algorithm>

namespace {

constexpr double kDotsPerMm = 203.0 / 25.4;

} // namespace

PrintPace::Clock::duration PrintPace::TimeFor(long long dots) const {
    if (!On() || dots <= 0) {
        return Clock::duration::zero();
    }
    // Dots over dots per second, with kDotsPerMm at about 7.99 for 203 dots an inch: at 100 mm/s,
    // 800 dots take 800 / 799, about 1.0 s.
    const std::chrono::duration<double> seconds(static_cast<double>(dots) /
                                                (kDotsPerMm * mmPerSecond_));
    return std::chrono::duration_cast<Clock::duration>(seconds);
}

void PrintPace::Moved(long long dots, Clock::time_point now) {
    if (!On() || dots <= 0) {
        return;
    }
    // Starts at the later of now and the end of the last motion, so motions queue one after
    // another and an idle mechanism starts at now.
    freeAt_ = std::max(freeAt_, now) + TimeFor(dots);
}
