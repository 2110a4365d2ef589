// The virtual platform: a virtual clock, keys from a script, frames recorded instead of shown.
//
// Runs are reproducible to the byte: nothing takes virtual time but SleepMs (and the present
// throttle's wait, which is a sleep), and the keys arrive at fixed loop iterations.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/script/events.h"
#include "platform/script/player.h"

namespace vorlimba {

class VirtualBackend : public Backend {
 public:
  using FrameObserver = std::function<void(uint64_t iteration, const Core& core)>;

  // `events` must be in iteration order. The run ends after `iterations` presented frames
  // (0: no limit, the run ends only by a Close event): the last present throws RunEnded.
  VirtualBackend(uint32_t clock_start, std::vector<ScriptEvent> events, uint64_t iterations);

  // Called at every presented frame, with the number of the iteration it ends.
  void set_observer(FrameObserver observer) { observer_ = std::move(observer); }

  uint32_t Clock() override { return clock_; }
  void Sleep(uint32_t ms) override { clock_ += ms; }
  void Show(const Core&) override {}
  Delivery DeliverEvents(Keyboard& keys) override;
  void Present(const Core& core) override;

 private:
  uint32_t clock_;
  ScriptPlayer script_;
  bool loaded_ = false;  // the events of iteration 0 have been delivered
  uint64_t limit_;
  uint64_t presented_ = 0;  // frames presented so far, not counting the window's first show
  FrameObserver observer_;
};

}  // namespace vorlimba
