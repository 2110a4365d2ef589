#include "platform/virtual/virtual_backend.h"

#include "platform/core.h"

namespace vorlimba {

VirtualBackend::VirtualBackend(uint32_t clock_start, std::vector<ScriptEvent> events,
                               uint64_t iterations)
    : clock_(clock_start), script_(std::move(events)), limit_(iterations) {}

Delivery VirtualBackend::DeliverEvents(Keyboard& keys) {
  // At load the events of iteration 0 arrive; at the pump that ends iteration i, those of i + 1.
  const uint64_t iteration = loaded_ ? presented_ + 1 : 0;
  loaded_ = true;
  return script_.Deliver(iteration, keys);
}

void VirtualBackend::Present(const Core& core) {
  if (observer_) observer_(presented_, core);
  ++presented_;
  if (limit_ != 0 && presented_ >= limit_) throw RunEnded{};
}

}  // namespace vorlimba
