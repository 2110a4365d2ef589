// One explosion's turn on the countdown that every explosion on screen shares.
#pragma once

#include "game/sprites.h"
#include "game/state.h"
#include "platform/platform.h"

namespace vorlimba {

// Where a blast is drawn: its sprite's top-left corner.
struct BlastPlace {
  int x, y;
};

// An explosion's turn: it shows its small blast and spends a unit of the shared countdown, or,
// finding the countdown exhausted, shows its large blast over the small one, reloads the
// countdown and finishes. `place()` is asked once for each blast drawn, in drawing order.
// Returns true when the explosion finished.
template <typename Place>
bool ExplosionTurn(Place place) {
  const BlastPlace small = place();
  BlitOr(small.x, small.y, BlastSmall);
  if (gs.ExplosionDelay > 0) {
    gs.ExplosionDelay = Add16(gs.ExplosionDelay, -1);
    return false;
  }
  const BlastPlace large = place();
  BlitOr(large.x, large.y, BlastLarge);
  gs.ExplosionDelay = 2;
  return true;
}

}  // namespace vorlimba
