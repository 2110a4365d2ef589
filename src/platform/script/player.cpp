#include "platform/script/player.h"

namespace vorlimba {

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events)
    : events_(std::move(events)), recording_(IsRecording(events_)) {
  if (recording_) recording_ends_ = events_.back().iteration;
}

Delivery ScriptPlayer::Deliver(uint64_t iteration, Keyboard& keys) {
  Delivery delivered;
  bool ticked = false;
  for (; next_event_ < events_.size() && events_[next_event_].iteration <= iteration;
       ++next_event_) {
    const ScriptEvent& e = events_[next_event_];
    switch (e.action) {
      case ScriptEvent::Action::Down:
        keys.Press(e.key);
        break;
      case ScriptEvent::Action::Up:
        keys.Release(e.key);
        break;
      case ScriptEvent::Action::Tap:
        keys.Tap(e.key);
        break;
      case ScriptEvent::Action::Close:
        delivered.close = true;
        break;
      case ScriptEvent::Action::Tick:
        ticked = true;
        break;
      case ScriptEvent::Action::Recording:
        break;
    }
  }
  // While a recording lasts, it alone decides the ticks; past its last line the game goes on
  // live, on the clock.
  if (RecordingLasts(iteration)) {
    delivered.tick = ticked ? Delivery::Tick::Recorded : Delivery::Tick::NotRecorded;
  }
  return delivered;
}

}  // namespace vorlimba
