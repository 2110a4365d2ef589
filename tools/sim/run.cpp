#include "sim/run.h"

#include "game/loop.h"
#include "game/state.h"
#include "platform/core.h"

namespace vorlimba::sim {

void RunVirtual(VirtualBackend& backend) {
  gs = GameState{};
  Core core(backend, Timer1_Timer);
  InstallCore(core);
  try {
    Main();
  } catch (const RunEnded&) {
  }
}

}  // namespace vorlimba::sim
