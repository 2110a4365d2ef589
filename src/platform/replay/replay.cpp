#include "platform/replay/replay.h"

#include <cstdlib>

namespace vorlimba {

ReplayBackend::ReplayBackend(Backend& inner, std::vector<ScriptEvent> recording)
    : inner_(inner), recording_(std::move(recording)) {}

Delivery ReplayBackend::DeliverEvents(Keyboard& keys) {
  // At load the events of iteration 0 arrive; at the pump that ends iteration i, those of i + 1.
  const uint64_t iteration = deliveries_++;
  if (!recording_.RecordingLasts(iteration)) return inner_.DeliverEvents(keys);
  // The window's own events are still taken, so that it answers its desktop; of them only the
  // close button counts.
  const bool closed = inner_.DeliverEvents(ignored_).close;
  ignored_.TakePlatformInput();
  Delivery delivered = recording_.Deliver(iteration, keys);
  delivered.close = delivered.close || closed;
  return delivered;
}

bool ReplayBackend::PaceWait(const Core& core, uint32_t ms) {
  if (live()) return inner_.PaceWait(core, ms);
  inner_.Sleep(ms);
  return false;
}

}  // namespace vorlimba
