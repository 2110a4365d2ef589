// The three shields of small blocks between the invaders and the cannon.
#include <cstddef>
#include <cstdint>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {
constexpr int kBlocksPerShield = 13;
struct ShieldGroup {
  int first_slot;
  int16_t base_x;
};
constexpr ShieldGroup kShieldGroups[] = {{0, 5}, {20, 65}, {40, 125}};
}  // namespace

// Each shield is two rows of six blocks. The seventh block of a group opens the lower row
// without moving the cursor on, so the lower left cell holds two blocks on one spot, which a
// single shot destroys together.
void BuildShields() {
  for (const ShieldGroup& group : kShieldGroups) {
    gs.ShieldCursorX = group.base_x;
    gs.ShieldCursorY = 130;
    int column = 1;
    for (int slot = group.first_slot; slot < group.first_slot + kBlocksPerShield; ++slot) {
      ShieldBlock& block = gs.Shields[static_cast<size_t>(slot)];
      block.Alive = kTrue;
      if (column >= 7) {
        gs.ShieldCursorY = Add16(gs.ShieldCursorY, 6);
        gs.ShieldCursorX = group.base_x;
        block.X = gs.ShieldCursorX;
        block.Y = gs.ShieldCursorY;
        column = 1;
      } else {
        block.X = gs.ShieldCursorX;
        block.Y = gs.ShieldCursorY;
        gs.ShieldCursorX = Add16(gs.ShieldCursorX, 8);
        ++column;
      }
    }
  }
}

void DrawShields() {
  for (const ShieldBlock& block : gs.Shields) {
    if (block.Alive == kTrue) BlitOr(block.X, block.Y, ShieldSprite);
  }
}

}  // namespace vorlimba
