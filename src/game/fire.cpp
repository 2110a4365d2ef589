// Enemy fire: both formations drop shots, held back by one shared cooldown.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {

// What tells formation A's fire from formation B's.
struct FireRule {
  int16_t threshold;  // the cooldown is counted down while above this
  int picks;          // the invader is picked from indexes 0 .. picks - 1
  int16_t restart;    // the cooldown's new value when the picked slot is busy
};

// Formation A never picks its invader 20, so the right end of its bottom row never fires.
constexpr FireRule kRuleA{0, 20, 20};
constexpr FireRule kRuleB{1, 7, 30};

// One formation's fire loop over its slots 0..ShotSlotLimit. The cooldown is spent one unit
// per slot looked at, not per frame; once it has run out, the first slot whose pick finds a
// live invader decides: a free slot gets the shot, a busy one restarts the cooldown.
struct Firing {
  Shot* slot = nullptr;  // the free slot the new shot goes into; none when nothing fires
  const Invader* shooter = nullptr;
};

Firing FireLoop(const FireRule& rule, std::span<const Invader> formation, std::span<Shot> shots) {
  assert(gs.ShotSlotLimit < static_cast<int>(shots.size()) && "the slot limit outgrew the slots");
  for (int i = 0; i <= gs.ShotSlotLimit; ++i) {
    if (gs.FireCooldown > rule.threshold) {
      gs.FireCooldown = Add16(gs.FireCooldown, -1);
      continue;
    }
    const int16_t pick = FloorToInt16(double{Rnd01()} * rule.picks);
    const Invader& invader = formation[static_cast<size_t>(pick)];
    if (invader.Alive != kTrue) continue;
    Shot& slot = shots[static_cast<size_t>(i)];
    if (slot.Active != 0) {
      gs.FireCooldown = rule.restart;
      continue;
    }
    return {&slot, &invader};
  }
  return {};
}

void DrawShots(std::span<const Shot> shots, const Entry& sprite) {
  for (const Shot& shot : shots) {
    if (shot.Active == kTrue) BlitOr(shot.X, shot.Y, sprite);
  }
}

}  // namespace

void InvadersAFire() {
  const Firing fire = FireLoop(kRuleA, gs.InvadersA, gs.ShotsA);
  // A shots carry a sideways step of 5 that their mover never applies.
  if (fire.slot) *fire.slot = {kTrue, Add16(fire.shooter->X, 5), fire.shooter->Y, 5, 5};
}

void InvadersBFire() {
  const Firing fire = FireLoop(kRuleB, gs.InvadersB, gs.ShotsB);
  // B shots inherit the cannon's momentum at the moment they are fired: a sideways step of
  // Drift / 30, truncated toward zero.
  const auto dx = static_cast<int16_t>(gs.Drift / 30);
  if (fire.slot) *fire.slot = {kTrue, Add16(fire.shooter->X, 5), fire.shooter->Y, dx, 4};
}

// A shots fall straight down, whatever their sideways step says.
void MoveShotsA() {
  for (Shot& shot : gs.ShotsA) {
    if (shot.Active != kTrue) continue;
    shot.Y = Add16(shot.Y, shot.DY);
    if (shot.Y > 180) shot.Active = 0;
  }
}

// B shots drift sideways with no limit; one that leaves the field at a side flies on unseen
// until it passes the bottom.
void MoveShotsB() {
  for (Shot& shot : gs.ShotsB) {
    if (shot.Active != kTrue) continue;
    shot.Y = Add16(shot.Y, shot.DY);
    shot.X = Add16(shot.X, shot.DX);
    if (shot.Y > 180) shot.Active = 0;
  }
}

void DrawShotsA() {
  DrawShots(gs.ShotsA, ShotSprite);
}
void DrawShotsB() {
  DrawShots(gs.ShotsB, ShotBSprite);
}

}  // namespace vorlimba
