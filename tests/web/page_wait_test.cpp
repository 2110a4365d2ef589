// How the page splits a pacing sleep into a timer and a last part waited out on the clock, run
// against pages whose timers and clocks behave as browsers' do.
#include "platform/web/page_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlimba {
namespace {

// A page on a simulated browser: real time goes on as the game works and sleeps; the clock
// reads it in tenths of a millisecond, or in whole ones; a timer fires a given time after it
// is due, plus up to `spread` more.
class Browser {
 public:
  Browser(bool whole_ms, double late, double spread)
      : whole_ms_(whole_ms), late_(late), spread_(spread) {}

  double Reading() const {
    return whole_ms_ ? std::floor(real_) : std::floor(real_ * 10 + 1e-9) / 10;
  }
  void Work(double ms) { real_ += ms; }
  // Sets a timer of `ms` and sleeps until it fires; returns the clock then.
  double Timer(int ms) {
    real_ += ms + late_ + spread_ * Random();
    return Reading();
  }
  // Looks at the clock until it reads `deadline`; returns how long that took.
  double WaitOut(double deadline) {
    const double start = real_;
    while (Reading() < deadline)
      real_ += 0.01;
    return real_ - start;
  }

 private:
  double Random() {
    seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed_ >> 11) / 9007199254740992.0;
  }

  bool whole_ms_;
  double late_, spread_;
  double real_ = 1000.37;
  uint64_t seed_ = 1;
};

// One sleep as the backend runs it: steps until the wait is over.
struct Slept {
  double active_ms = 0;  // waited out on the clock
  int timers = 0;
};

Slept Sleep(PageWait& wait, Browser& page, double deadline) {
  Slept slept;
  for (;;) {
    const double now = page.Reading();
    const PageWait::Step step = wait.Next(now, deadline);
    if (step.timer_ms == 0) {
      if (step.active) slept.active_ms = page.WaitOut(deadline);
      return slept;
    }
    EXPECT_GE(step.timer_ms, 1);
    ++slept.timers;
    wait.Woke(now, step.timer_ms, page.Timer(step.timer_ms));
  }
}

TEST(PageWait, GameFramesStayFiftyMillisecondsApartWithLittleWaitedOut) {
  // A frame: its start read on the clock, the game's work, the pacing sleep until 50 ms after
  // the start, then the work of the pump that follows it.
  struct Case {
    std::string browser;
    bool whole_ms;
    double late, spread;  // the timers' lateness: at least `late`, up to `spread` more
    double most_active_ms, mean_active_ms;
  };
  for (const Case& c : std::vector<Case>{
           {"fine clock, timers a few tenths late", false, 0.1, 0.3, 1.0, 0.4},
           {"fine clock, timers on time", false, 0.0, 0.0, 1.0, 0.4},
           {"fine clock, timers over a millisecond late", false, 1.2, 0.2, 1.0, 0.4},
           {"whole milliseconds, timers on time", true, 0.0, 0.0, 1.0, 0.8},
           {"whole milliseconds, timers a few tenths late", true, 0.1, 0.4, 1.0, 0.8},
       }) {
    SCOPED_TRACE(c.browser);
    Browser page(c.whole_ms, c.late, c.spread);
    PageWait wait;
    double previous = -1, active = 0, most_active = 0;
    int longer = 0, timers = 0;
    constexpr int kFrames = 400;
    for (int frame = 0; frame < kFrames; ++frame) {
      const double start = std::floor(page.Reading());
      // The first frames teach the wait how late the timers are.
      if (frame >= 2 && start - previous != 50) ++longer;
      previous = start;
      page.Work(0.64);
      const Slept slept = Sleep(wait, page, start + 50);
      page.Work(0.21);
      active += slept.active_ms;
      most_active = std::max(most_active, slept.active_ms);
      timers += slept.timers;
    }
    EXPECT_EQ(longer, 0);
    EXPECT_LE(most_active, c.most_active_ms + 0.011);  // the clock is looked at every 10 µs
    EXPECT_LE(active / kFrames, c.mean_active_ms);
    // One timer a frame, now and then a second short one.
    EXPECT_LE(timers, kFrames * 11 / 10);
  }
}

TEST(PageWait, ShortWaitsAreWaitedOutAndTimersNeverAskForLessThanAMillisecond) {
  PageWait wait;
  EXPECT_FALSE(wait.Next(100.5, 100.5).active);  // the wait is over
  EXPECT_EQ(wait.Next(100.5, 100.5).timer_ms, 0);
  EXPECT_EQ(wait.Next(101.0, 100.0).timer_ms, 0);
  const PageWait::Step last = wait.Next(100.2, 101.0);
  EXPECT_TRUE(last.active);
  EXPECT_EQ(last.timer_ms, 0);
  // A timer that was held up for long (a busy machine) makes the next ones ask to fire a few
  // milliseconds early, no more; what is left after such a timer is still slept on a timer
  // down to the last millisecond.
  wait.Woke(100.3, 20, 370.3);
  EXPECT_EQ(wait.Next(100.3, 150.0).timer_ms, 46);
  EXPECT_EQ(wait.Next(147.4, 150.0).timer_ms, 1);
  EXPECT_TRUE(wait.Next(149.1, 150.0).active);
}

TEST(PageWait, OnAWholeMillisecondClockTheTimerFiresBeforeTheLastMillisecond) {
  // The clock cannot tell how far into a millisecond a wake came, so a timer asked to fire in
  // the millisecond a wait ends in could wake late in it: it fires in the one before, and
  // the clock's turn is waited for.
  PageWait wait;
  EXPECT_EQ(wait.Next(1000, 1050).timer_ms, 49);
  wait.Woke(1000, 49, 1049);
  EXPECT_EQ(wait.Next(1050, 1100).timer_ms, 49);
  // Once the clock has shown a fraction, a timer may end a wait in its last millisecond's
  // first half.
  EXPECT_EQ(wait.Next(1000.2, 1050).timer_ms, 50);
}

}  // namespace
}  // namespace vorlimba
