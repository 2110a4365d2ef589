// The player's cannon: its movement, its momentum and its two shot slots.
#include <cstdint>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {
constexpr int16_t kPlayerMaxX = 171;  // 180 less the cannon's width
constexpr int16_t kDriftMin = -90;
constexpr int16_t kDriftMax = 70;
}  // namespace

// Space is looked at only once the fire delay has run out, and only a held Space fires: a
// tap between two frames does not. The delay restarts whether or not a slot was free.
void PlayerFire() {
  if (gs.FireDelay > 0) {
    gs.FireDelay = Add16(gs.FireDelay, -1);
    return;
  }
  if (KeyHeld(Key::Space)) {
    SpawnPlayerShot(Add16(gs.PlayerX, 5), gs.PlayerY, 0, -7);
    gs.FireDelay = 4;
  }
}

void SpawnPlayerShot(int16_t x, int16_t y, int16_t dx, int16_t dy) {
  for (Shot& shot : gs.PlayerShots) {
    if (shot.Active == 0) {
      shot = {kTrue, x, y, dx, dy};
      return;
    }
  }
}

// The momentum follows the keys even against an edge and never decays; its limits are not
// symmetric. Both keys act when both are held.
void MovePlayer() {
  if (KeyDown(Key::Left)) {
    gs.PlayerX = Add16(gs.PlayerX, -5);
    gs.Drift = gs.Drift > kDriftMin ? Add16(gs.Drift, -5) : kDriftMin;
  }
  if (KeyDown(Key::Right)) {
    gs.PlayerX = Add16(gs.PlayerX, 5);
    gs.Drift = gs.Drift < kDriftMax ? Add16(gs.Drift, 5) : kDriftMax;
  }
  if (gs.PlayerX > kPlayerMaxX) {
    gs.PlayerX = kPlayerMaxX;
  } else if (gs.PlayerX < 0) {
    gs.PlayerX = 0;
  }
}

// Shots rise straight up; one at Y = 0 is still in flight.
void MovePlayerShots() {
  for (Shot& shot : gs.PlayerShots) {
    if (shot.Active != kTrue) continue;
    shot.Y = Add16(shot.Y, shot.DY);
    if (shot.Y < 0) shot.Active = 0;
  }
}

// The first drawing step of every frame: it wipes the playfield.
void DrawPlayer() {
  ClearPlayfield();
  if (gs.PlayerShown == kTrue) BlitOr(gs.PlayerX, gs.PlayerY, PlayerSprite);
}

void DrawPlayerShots() {
  for (const Shot& shot : gs.PlayerShots) {
    if (shot.Active == kTrue) BlitOr(shot.X, shot.Y, ShotSprite);
  }
}

}  // namespace vorlimba
