// A key script played into the keyboard, pump by pump: the simulator's keys, and a recording
// replayed in the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/script/events.h"

namespace vorlimba {

class ScriptPlayer {
 public:
  // `events` must be in iteration order.
  explicit ScriptPlayer(std::vector<ScriptEvent> events);

  // Hands `keys` the events of `iteration` (and of any before it not handed over yet), in file
  // order: the delivery of the pump that precedes `iteration`, or of the load for iteration 0.
  // While a recording lasts it also decides the pump's tick.
  Delivery Deliver(uint64_t iteration, Keyboard& keys);

  // Whether a recording decides the ticks of the pump delivering `iteration`: up to the one
  // that delivers its last line. False for a script that is not a recording.
  bool RecordingLasts(uint64_t iteration) const {
    return recording_ && iteration <= recording_ends_;
  }

 private:
  std::vector<ScriptEvent> events_;
  size_t next_event_ = 0;
  // In a recording, the iteration of its last event: up to the pump that delivers it, the
  // ticks are the recording's.
  bool recording_;
  uint64_t recording_ends_ = 0;
};

}  // namespace vorlimba
