// How the page waits until a moment on its clock: on time, without keeping a processor busy.
//
// The browser's timers take whole milliseconds and fire late, and some browsers' clocks read
// whole milliseconds only. The game reads the clock again just after its pacing sleep, so a
// sleep that ends late in the millisecond it was due in makes that frame a millisecond longer
// (the game's work after the wake moves the clock on): with every frame 51 ms long, the game
// runs slow. A wait is therefore split in two: a timer, asked to fire as much sooner as it has
// lately fired late, and the little left after it, waited out looking at the clock. That part
// is never longer than about a millisecond.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/timing.h"

namespace vorlimba {

class PageWait {
 public:
  // The most of a wait that is waited out looking at the clock, in milliseconds.
  static constexpr double kActiveMs = 1.0;
  // On a clock finer than a millisecond, a wake this far into the millisecond a wait ends in
  // is still on time: the clock reads the same all through it, and the work after the wake
  // fits in the rest of it.
  static constexpr double kGraceMs = 0.5;

  struct Step {
    int timer_ms = 0;     // sleep on a timer of this many whole milliseconds, or
    bool active = false;  // wait out the rest looking at the clock; neither: the wait is over
  };

  // What a wait that ends at `deadline` does at `now` (the page's clock, in milliseconds).
  Step Next(double now, double deadline) {
    if (now != std::floor(now)) fine_clock_ = true;
    const double left = deadline - now;
    if (left <= 0) return {};
    if (left <= kActiveMs) return {0, true};
    // A clock that reads whole milliseconds cannot tell a wake early in a millisecond from a
    // late one: the timer is asked to fire in the millisecond before the wait's end, and the
    // clock is watched until it turns. On a finer clock the timer may fire a little into
    // that last millisecond.
    const double margin = static_cast<double>(margin_.us()) / 1000.0;
    const double early = fine_clock_ ? margin - kGraceMs : std::max(margin, 1.0);
    const double timer = std::floor(left - early);
    return {timer < 1 ? 1 : static_cast<int>(timer), false};
  }

  // A timer of `timer_ms` asked for at `asked` fired at `fired`.
  void Woke(double asked, int timer_ms, double fired) {
    margin_.Woke(std::llround((fired - asked - timer_ms) * 1000));
  }

 private:
  WakeMargin margin_;
  bool fine_clock_ = false;  // the clock has shown a fraction of a millisecond
};

}  // namespace vorlimba
