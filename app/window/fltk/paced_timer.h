// A repeating FLTK timer whose ticks never pile up. FLTK takes a late
// timeout's delay off the next one it schedules, so after a long decode the
// missed ticks of a plain repeating timeout run back to back. Here each tick
// comes a full interval after the previous one returned, however late that
// was, so ticks never pile up, as the Windows timer's do not.
#pragma once

#include <FL/Fl.H>

#include <chrono>
#include <functional>
#include <utility>

namespace xelo {

class PacedTimer {
  public:
    using Clock = std::chrono::steady_clock;

    PacedTimer(Clock::duration interval, std::function<void()> tick)
        : interval_(interval), tick_(std::move(tick)) {}
    ~PacedTimer() { Fl::remove_timeout(&PacedTimer::wake, this); }
    PacedTimer(const PacedTimer&) = delete;
    PacedTimer& operator=(const PacedTimer&) = delete;

    // The first tick comes one interval from now.
    void start() {
        last_ = Clock::now();
        wakeIn(interval_);
    }

  private:
    static void wake(void* self) { static_cast<PacedTimer*>(self)->onWake(); }

    void onWake() {
        const Clock::time_point now = Clock::now();
        // A wake that FLTK brought forward to make up for lateness only
        // waits for the rest of the interval.
        if (now - last_ < interval_) return wakeIn(interval_ - (now - last_));
        tick_();
        last_ = Clock::now();
        wakeIn(interval_);
    }

    void wakeIn(Clock::duration delay) {
        Fl::add_timeout(std::chrono::duration<double>(delay).count(), &PacedTimer::wake, this);
    }

    Clock::duration interval_;
    std::function<void()> tick_;
    Clock::time_point last_{};
};

} // namespace xelo
