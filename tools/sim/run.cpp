/*
 * Runs kGame through RunModule, passing the optional recorder ahead of the observer.
 */
#include "sim/run.h"

#include "game/loop.h"

namespace vorlimba::sim {

void RunVirtual(VirtualBackend& backend, PassObserver* observer, Recorder* recorder) {
  RunModule(kGame, backend, {recorder, observer});
}

}  // namespace vorlimba::sim
