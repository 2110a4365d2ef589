// The events of a key script, as the simulator and a replay in the window deliver them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vorlimba {

struct ScriptEvent {
  // Recording marks the events as a recording of a game; it comes first, at iteration 0. Tick
  // makes Timer1 tick at the pump that delivers it, and counts only in a recording.
  enum class Action : uint8_t { Down, Up, Tap, Close, Tick, Recording };
  uint64_t iteration;  // seen by the key queries of this iteration and later
  Action action;
  Key key;  // used only by Down, Up and Tap
};

// Whether `events` are a recording: there the timer ticks where the events say, not on the
// clock, until the last of them has been delivered.
inline bool IsRecording(const std::vector<ScriptEvent>& events) {
  return !events.empty() && events.front().action == ScriptEvent::Action::Recording;
}

}  // namespace vorlimba
