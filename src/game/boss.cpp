// The stage-3 boss: its bounce, its attack decision, its laser, its flash and its death burst.
#include <cstdint>
#include <cstdlib>

#include "game/explosion.h"
#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {

constexpr int16_t kForward = 1;  // right for BossDirX, down for BossDirY
constexpr int16_t kBack = 2;
constexpr int16_t kBurstFrames = 15;

int16_t Distance(int16_t a, int16_t b) {
  return static_cast<int16_t>(std::abs(Add16(a, static_cast<int16_t>(-b))));
}

// The boss attacks only when the cannon is within 30 pixels of it sideways and no player
// shot in flight is within 15; both are measured between left edges.
bool AttackAllowed() {
  if (Distance(gs.PlayerX, gs.BossX) >= 30) return false;
  for (const Shot& shot : gs.PlayerShots) {
    if (shot.Active != 0 && Distance(shot.X, gs.BossX) <= 15) return false;
  }
  return true;
}

// One axis of the bounce: a step towards the limit, or a turn that costs the axis its frame.
void Bounce(int16_t& position, int16_t& direction, int16_t step, int16_t low, int16_t high) {
  if (direction == kForward) {
    if (position < high) {
      position = Add16(position, step);
    } else {
      direction = kBack;
    }
  } else if (position > low) {
    position = Add16(position, static_cast<int16_t>(-step));
  } else {
    direction = kForward;
  }
}

// A random place over the upper-left part of the boss's area, for one blast of its burst.
BlastPlace RandomPlaceOverBoss() {
  const int32_t x = RoundToInt32(double{Rnd01()} * 30 + gs.BossX);
  const int32_t y = RoundToInt32(double{Rnd01()} * 30 + gs.BossY);
  return {x, y};
}

}  // namespace

// About one frame in ten the roll comes up 5 and the boss looks for a chance to attack; an
// attacking boss holds still, also in the frame it decides. The roll goes on after the
// boss's death, which never looks at it.
void MoveBoss() {
  if (gs.BossAttacking == 0) {
    gs.BossRoll = RoundToInt16(double{Rnd01()} * 5);
    if (gs.BossRoll > 4 && AttackAllowed()) gs.BossAttacking = kTrue;
  }
  if (gs.BossAttacking != 0) {
    gs.BossAttacking = kTrue;
    return;
  }
  Bounce(gs.BossX, gs.BossDirX, 4, 1, 116);
  Bounce(gs.BossY, gs.BossDirY, 1, 1, 80);
}

// An attacking boss drops laser after laser from its middle until one falls past the bottom.
void StartLaser() {
  if (gs.BossAttacking != kTrue || gs.BossAlive != kTrue || gs.LaserOn != 0) return;
  gs.LaserOn = kTrue;
  gs.LaserX = Add16(gs.BossX, 25);
  gs.LaserY = Add16(gs.BossY, 22);
  gs.LaserDY = 3;
}

void MoveLaser() {
  if (gs.LaserOn != kTrue) return;
  gs.LaserY = Add16(gs.LaserY, gs.LaserDY);
  if (gs.LaserY > 180) {
    gs.LaserOn = 0;
    gs.BossAttacking = 0;
  }
}

// A hit shows as one flash frame, however many shots hit in the frame.
void DrawBoss() {
  if (gs.BossAlive != kTrue) return;
  if (gs.BossFlash == 0) {
    BlitOr(gs.BossX, gs.BossY, BossSprite);
  } else {
    BlitOr(gs.BossX, gs.BossY, BossFlashSprite);
    gs.BossFlash = 0;
  }
}

void DrawLaser() {
  if (gs.BossAttacking != kTrue || gs.LaserOn != kTrue) return;
  if (gs.LaserFrame == 0) {
    BlitOr(gs.LaserX, gs.LaserY, LaserSpriteA);
    gs.LaserFrame = 1;
  } else {
    BlitOr(gs.LaserX, gs.LaserY, LaserSpriteB);
    gs.LaserFrame = 0;
  }
}

// After the boss's death BossFlash counts the burst's frames: the fatal hit left it at 1, and
// the call that finds it at 15 starts the ending. The large blasts take their turn on the
// explosion countdown shared with the invaders and the cannon.
void BossDeathBurst() {
  if (gs.BossExploding != kTrue) return;
  if (gs.BossFlash >= kBurstFrames) {
    gs.BossExploding = 0;
    gs.EndingOn = kTrue;
    return;
  }
  // The burst never finishes on the countdown: each of its turns is another frame of it.
  ExplosionTurn(RandomPlaceOverBoss);
  gs.BossFlash = Add16(gs.BossFlash, 1);
}

}  // namespace vorlimba
