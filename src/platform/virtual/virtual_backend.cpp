#include "platform/virtual/virtual_backend.h"

#include "platform/core.h"

namespace vorlimba {

VirtualBackend::VirtualBackend(uint32_t clock_start, std::vector<ScriptEvent> events,
                               uint64_t iterations)
    : clock_(clock_start),
      events_(std::move(events)),
      recording_(IsRecording(events_)),
      limit_(iterations) {
  if (recording_) recording_ends_ = events_.back().iteration;
}

Delivery VirtualBackend::DeliverEvents(Keyboard& keys) {
  // At load the events of iteration 0 arrive; at the pump that ends iteration i, those of i + 1.
  const uint64_t iteration = loaded_ ? presented_ + 1 : 0;
  loaded_ = true;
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
  if (recording_ && iteration <= recording_ends_) {
    delivered.tick = ticked ? Delivery::Tick::Recorded : Delivery::Tick::NotRecorded;
  }
  return delivered;
}

void VirtualBackend::Present(const Core& core) {
  if (observer_) observer_(presented_, core);
  ++presented_;
  if (limit_ != 0 && presented_ >= limit_) End();
}

}  // namespace vorlimba
