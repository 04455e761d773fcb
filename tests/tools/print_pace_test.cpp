// SPDX-License-Identifier: MIT
// The mechanism's time: motions follow one another at the speed, never before they are asked
// for.
#include "tools/virtual_printer/model/print_pace.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Clock = PrintPace::Clock;

struct TimeCase {
    int mmPerSecond;
    long long dots;
    double seconds;
};

class PrintPaceTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(PrintPaceTimeTest, DotsAtTheSpeed) {
    const TimeCase& c = GetParam();
    const double seconds =
        std::chrono::duration<double>(PrintPace(c.mmPerSecond).TimeFor(c.dots)).count();
    EXPECT_NEAR(seconds, c.seconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PrintPaceTimeTest,
                         testing::Values(TimeCase{100, 800, 800 / (100 * 203 / 25.4)},
                                         TimeCase{250, 30, 30 / (250 * 203 / 25.4)},
                                         TimeCase{1, 203, 25.4},    // an inch at 1 mm/s
                                         TimeCase{0, 1000, 0.0},    // no pace
                                         TimeCase{100, 0, 0.0},     // no motion
                                         TimeCase{100, -30, 0.0})); // never backwards

TEST(PrintPaceTest, MotionsFollowOneAnother) {
    PrintPace pace(100);
    const Clock::time_point t0{Clock::duration(1000s)};
    EXPECT_FALSE(pace.Busy(t0));
    pace.Moved(800, t0); // a second's worth, and another asked for meanwhile
    pace.Moved(800, t0 + 100ms);
    const auto twoSeconds = 2 * pace.TimeFor(800);
    EXPECT_EQ(pace.FreeAt(), t0 + twoSeconds);
    EXPECT_TRUE(pace.Busy(t0 + twoSeconds - 1ms));
    EXPECT_FALSE(pace.Busy(t0 + twoSeconds));
}

TEST(PrintPaceTest, AnIdleMechanismStartsWhenAsked) {
    PrintPace pace(100);
    const Clock::time_point t0{Clock::duration(1000s)};
    pace.Moved(800, t0);
    const Clock::time_point later = t0 + 10s; // long idle: no credit for the time idle
    pace.Moved(800, later);
    EXPECT_EQ(pace.FreeAt(), later + pace.TimeFor(800));
}

TEST(PrintPaceTest, WithoutASpeedItIsNeverBusy) {
    PrintPace pace(0);
    const Clock::time_point t0{Clock::duration(1000s)};
    pace.Moved(100000, t0);
    EXPECT_FALSE(pace.On());
    EXPECT_FALSE(pace.Busy(t0));
}

} // namespace
