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

  // When the next tick is due: a backend that sleeps through the idle title wakes for it.
  uint32_t due() const { return due_; }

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

}  // namespace vorlimba
