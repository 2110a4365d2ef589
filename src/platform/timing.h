// The one-second timer and the present throttle, on a 32-bit millisecond clock that wraps.
#pragma once

#include <cstdint>

namespace vorlimba {

// Timer1, the game's one-second timer: due every 1000 ms from the moment the window is set up,
// before it is first shown. A tick is delivered only when events are pumped, and however long
// the gap between two pumps, at most one is delivered; the timer keeps its own phase all the
// same.
class SecondTimer {
 public:
  static constexpr uint32_t kIntervalMs = 1000;

  void Start(uint32_t now) { due_ = now + kIntervalMs; }

  // True when a tick is due at `now`; the next one is then scheduled in the future.
  bool Poll(uint32_t now) {
    if (!Reached(now)) return false;
    do {
      due_ += kIntervalMs;
    } while (Reached(now));
    return true;
  }

  // When the next tick is due.
  uint32_t due() const { return due_; }

  // True when a tick is due at `now`, the next one then scheduled a whole interval after it,
  // even if that one is due too: for passes that ran without looking at the clock (an idle
  // title's, skipped), each of which would have had a tick of its own.
  bool PollOne(uint32_t now) {
    if (!Reached(now)) return false;
    due_ += kIntervalMs;
    return true;
  }

  // The game stood still for `ms` (a pause): the next tick comes that much later.
  void Delay(uint32_t ms) { due_ += ms; }

 private:
  bool Reached(uint32_t now) const { return static_cast<int32_t>(now - due_) >= 0; }
  uint32_t due_ = kIntervalMs;
};

// Frames are presented at most once per 16 ms, so the unpaced title loop does not keep a
// processor core busy; game frames are 50 ms apart and never wait.
class PresentThrottle {
 public:
  static constexpr uint32_t kMinIntervalMs = 16;

  // How long to wait at `now` before the next frame may be presented.
  uint32_t WaitBefore(uint32_t now) const {
    const uint32_t age = now - last_;
    return age < kMinIntervalMs ? kMinIntervalMs - age : 0;
  }
  void Presented(uint32_t now) { last_ = now; }
  // The game stood still for `ms` (a pause): the last frame counts as that much younger.
  void Delay(uint32_t ms) { last_ += ms; }

 private:
  uint32_t last_ = 0;
};

// How early a sleep on a timer that wakes late must ask to be woken, so that it can wait out
// the rest itself and end on time. Some timers (Wine's, for one) wake a millisecond or two
// after they are asked to, often enough to make frames 51 ms long and the game run slow; a
// sleep then asks to wake that much sooner than it must, and spends what is left, a fraction
// of a millisecond, looking at the clock. The margin is the latest wake seen lately: it
// follows a late wake at once, and shrinks slowly when the wakes come sooner again (to none on
// a timer that is on time), never beyond kMaxUs.
class WakeMargin {
 public:
  static constexpr int64_t kMaxUs = 4000;

  // How long before the end of a sleep to ask the timer to wake, in microseconds.
  int64_t us() const { return margin_us_; }

  // The timer woke `late_us` microseconds after it was asked to (negative: before).
  void Woke(int64_t late_us) {
    if (late_us > margin_us_) {
      margin_us_ = late_us < kMaxUs ? late_us : kMaxUs;
    } else {
      // A thirty-second of the way down at each wake: a run of on-time wakes of a second or
      // so undoes a late one.
      const int64_t floor = late_us > 0 ? late_us : 0;
      margin_us_ -= (margin_us_ - floor + 31) / 32;
    }
  }

 private:
  int64_t margin_us_ = 0;
};

}  // namespace vorlimba
