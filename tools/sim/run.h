// One run of the game on the virtual platform, as a fresh process would run it.
#pragma once

#include "platform/core.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba::sim {

// Runs the game's Main on `backend` until the run ends: the game state is zeroed and a new
// platform core, wired to the game's timer handler, to `observer` and to `recorder` (if any),
// is installed first.
void RunVirtual(VirtualBackend& backend, PassObserver* observer = nullptr,
                Recorder* recorder = nullptr);

}  // namespace vorlimba::sim
