// The collision pass, the explosions and the cannon's hit sequence.
#include <cstdint>
#include <span>

#include "game/explosion.h"
#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {

// A hit rectangle: x, y and a size. Rectangles that only touch at an edge do not overlap.
struct Box {
  int16_t x, y, w, h;
};

// The four strict inequalities of an overlap, each sum wrapped to 16 bits before it is
// compared, as the game's integers are.
bool Overlap(Box p, Box q) {
  return q.x < Add16(p.x, p.w) && p.x < Add16(q.x, q.w) && q.y < Add16(p.y, p.h) &&
         p.y < Add16(q.y, q.h);
}

Box ShotBox(const Shot& s, int16_t width) {
  return {s.X, s.Y, width, 4};
}
Box CannonBox() {
  return {gs.PlayerX, gs.PlayerY, 9, 6};
}
Box InvaderBox(const Invader& a) {
  return {a.X, a.Y, 9, 6};
}
// The boss is hit only in the middle of its sprite: its 15 leftmost and 16 rightmost columns
// let shots through.
Box BossBox() {
  return {Add16(gs.BossX, 15), Add16(gs.BossY, 1), 30, 39};
}
// Only the laser's leading five rows burn.
Box LaserBox() {
  return {gs.LaserX, gs.LaserY, 12, 5};
}

// Every shot, even one spent earlier in its own turn, goes on hitting every block it overlaps.
void ShotAgainstShields(Shot& shot, int16_t block_height) {
  for (ShieldBlock& block : gs.Shields) {
    if (block.Alive != kTrue) continue;
    if (Overlap(ShotBox(shot, 1), {block.X, block.Y, 8, block_height})) {
      shot.Active = 0;
      block.Alive = 0;
    }
  }
}

void ShotAgainstInvaders(Shot& shot, std::span<Invader> formation) {
  for (Invader& invader : formation) {
    if (invader.Alive != kTrue) continue;
    if (Overlap(ShotBox(shot, 1), InvaderBox(invader))) {
      shot.Active = 0;
      invader.Alive = 0;
      invader.Exploding = kTrue;
    }
  }
}

// An enemy shot against the cannon, then against every standing block; a shot that hit the
// cannon still takes out the blocks it overlaps in the same pass.
void EnemyShots(std::span<Shot> shots, int16_t width_against_cannon, int16_t damage) {
  for (Shot& shot : shots) {
    if (shot.Active != kTrue) continue;
    if (Overlap(ShotBox(shot, width_against_cannon), CannonBox())) {
      gs.PlayerHit = kTrue;
      gs.Energy = Add16(gs.Energy, static_cast<int16_t>(-damage));
      shot.Active = 0;
    }
    // Against the blocks, a B shot counts only its left column.
    ShotAgainstShields(shot, 6);
  }
}

// An explosion at a fixed place: both of its blasts cover the same cell.
bool ExplosionTurnAt(int16_t x, int16_t y) {
  return ExplosionTurn([x, y] { return BlastPlace{x, y}; });
}

void AnimateFormation(std::span<Invader> formation) {
  for (Invader& invader : formation) {
    if (invader.Exploding != kTrue) continue;
    // The blast follows the formation: a dead invader's record marches on with it.
    if (ExplosionTurnAt(invader.X, invader.Y)) invader.Exploding = 0;
  }
}

}  // namespace

// Tests every moving thing against everything it can hit. A shot's flag is looked at once,
// when its turn begins; a hit spends it but does not end its turn, so one shot overlapping
// two targets hits both.
void CheckCollisions() {
  for (Shot& shot : gs.PlayerShots) {
    if (shot.Active != kTrue) continue;
    ShotAgainstInvaders(shot, gs.InvadersA);
    ShotAgainstInvaders(shot, gs.InvadersB);
    if (gs.BossAlive == kTrue && Overlap(ShotBox(shot, 1), BossBox())) {
      gs.BossFlash = 1;
      shot.Active = 0;
      gs.BossLife = Add16(gs.BossLife, -1);
      if (gs.BossLife < 1) gs.BossAlive = 0;
    }
    // A player shot touches a block only through the block's top four rows.
    ShotAgainstShields(shot, 4);
  }
  EnemyShots(gs.ShotsA, 1, 20);
  EnemyShots(gs.ShotsB, 5, 40);
  if (gs.LaserOn == kTrue && Overlap(LaserBox(), CannonBox())) {
    gs.Energy = Add16(gs.Energy, -80);
    gs.PlayerHit = kTrue;
    gs.LaserOn = 0;
  }
}

// Every explosion on screen shares one countdown, taken in turn: A 0..20, B 0..6, then the
// cannon (and, in stage 3, the boss's burst after this). With several at once, every third
// in that order finishes in a frame.
void AnimateExplosions() {
  AnimateFormation(gs.InvadersA);
  AnimateFormation(gs.InvadersB);
  if (gs.PlayerHit != kTrue) return;
  // The cannon's blast sits on top of it and follows it; further hits do not restart it.
  if (!ExplosionTurnAt(gs.PlayerX, Add16(gs.PlayerY, -5))) return;
  gs.PlayerHit = 0;
  if (gs.Energy <= 0) {
    gs.GameOverOn = kTrue;
    gs.SecondTicks = 0;
    // A pause of a tenth of a second marks the lost game: the picture on the screen holds
    // still a moment before the game-over card, and this frame, already past its 50 ms, is
    // not paced further.
    SleepMs(100);
  }
}

}  // namespace vorlimba
