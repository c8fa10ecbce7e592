// The Linux window's timer in FLTK's own event loop: after the loop was held
// up far longer than an interval, as by a long decode, the ticks still come
// one full interval apart instead of running back to back.
#include "window/fltk/paced_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace xelo {
namespace {

using namespace std::chrono_literals;
using Clock = PacedTimer::Clock;

// Runs the event loop until `ticks` holds `count` ticks, at most 20 s.
void runUntil(const std::vector<Clock::time_point>& ticks, std::size_t count) {
    const Clock::time_point deadline = Clock::now() + 20s;
    while (ticks.size() < count && Clock::now() < deadline)
        Fl::wait(0.5);
}

TEST(PacedTimer, TicksDoNotPileUpAfterTheLoopWasHeldUp) {
    std::vector<Clock::time_point> ticks;
    PacedTimer timer(150ms, [&] { ticks.push_back(Clock::now()); });
    const Clock::time_point started = Clock::now();
    timer.start();
    // Holds the loop for more than four intervals, as a long decode does.
    Fl::add_timeout(0.0, [](void*) { std::this_thread::sleep_for(700ms); });
    runUntil(ticks, 4);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_GE(ticks[0] - started, 150ms);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], 150ms) << "tick " << i;
}

TEST(PacedTimer, ATickThatTakesLongIsFollowedAFullIntervalLater) {
    std::vector<Clock::time_point> ticks;
    PacedTimer timer(150ms, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == 1) std::this_thread::sleep_for(500ms);
    });
    timer.start();
    runUntil(ticks, 3);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GE(ticks[1] - ticks[0], 150ms);
    EXPECT_GE(ticks[2] - ticks[1], 150ms);
}

TEST(PacedTimer, NoTickAfterTheTimerIsGone) {
    int ticks = 0;
    {
        PacedTimer timer(10ms, [&] { ++ticks; });
        timer.start();
    }
    const Clock::time_point until = Clock::now() + 100ms;
    while (Clock::now() < until)
        Fl::wait(0.02);
    EXPECT_EQ(ticks, 0);
}

} // namespace
} // namespace xelo
