// One run of the game on the virtual platform, as a fresh process would run it.
#pragma once

#include "platform/core.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba::sim {

// Runs the game on `backend` until the run ends, as a new process would (see RunModule), with
// `observer` (if any) told of each pass and `recorder` (if any) of what each pump delivered.
void RunVirtual(VirtualBackend& backend, PassObserver* observer = nullptr,
                Recorder* recorder = nullptr);

}  // namespace vorlimba::sim
