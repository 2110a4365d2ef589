#include "sim/run.h"

#include "game/loop.h"
#include "game/state.h"
#include "platform/core.h"

namespace vorlimba::sim {

void RunVirtual(VirtualBackend& backend, PassObserver* observer, Recorder* recorder) {
  gs = GameState{};
  Core core(backend, Timer1_Timer);
  core.set_pass_observer(observer);
  core.set_recorder(recorder);
  InstallCore(core);
  try {
    Main();
  } catch (const RunEnded&) {
  }
}

}  // namespace vorlimba::sim
