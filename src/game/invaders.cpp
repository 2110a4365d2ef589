// The two invader formations: their layout, their march, formation B's sweep, their drawing.
#include <cstdint>
#include <span>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {

constexpr int16_t kRight = 1;
constexpr int16_t kLeft = 2;

// Places a whole formation from the cursor, seven to a row: the row wraps once an invader
// has been placed beyond x = 90, so its last invader stands at 108.
void Layout(std::span<Invader> formation, int16_t& x, int16_t& y) {
  for (Invader& invader : formation) {
    invader.Alive = kTrue;
    invader.X = x;
    invader.Y = y;
    if (x <= 90) {
      x = Add16(x, 18);
    } else {
      y = Add16(y, 10);
      x = 0;
    }
  }
}

void Shift(std::span<Invader> formation, int16_t dx, int16_t dy) {
  for (Invader& invader : formation) {
    invader.X = Add16(invader.X, dx);
    invader.Y = Add16(invader.Y, dy);
  }
}

// One frame of a formation's march: every tenth frame a step of 4 pixels sideways, or at a
// turning point 4 pixels down and the other way. The whole formation moves, the dead with
// the living, and the turn is decided by entry 0 alone, dead or not.
void March(std::span<Invader> formation, int16_t& direction, int16_t& delay) {
  if (delay > 0) {
    delay = Add16(delay, -1);
    return;
  }
  const int16_t lead_x = formation[0].X;
  if (direction == kRight) {
    if (lead_x < 60) {
      Shift(formation, 4, 0);
    } else {
      Shift(formation, 0, 4);
      direction = kLeft;
    }
  } else if (lead_x > 6) {
    Shift(formation, -4, 0);
  } else {
    Shift(formation, 0, 4);
    direction = kRight;
  }
  delay = 9;
}

void Draw(std::span<const Invader> formation, const Entry& sprite) {
  for (const Invader& invader : formation) {
    if (invader.Alive == kTrue) BlitOr(invader.X, invader.Y, sprite);
  }
}

}  // namespace

void LayoutInvadersA(int16_t& x, int16_t& y) {
  Layout(gs.InvadersA, x, y);
}
void LayoutInvadersB(int16_t& x, int16_t& y) {
  Layout(gs.InvadersB, x, y);
}

void MarchInvadersA() {
  March(gs.InvadersA, gs.MarchDirA, gs.MarchDelayA);
}
void MarchInvadersB() {
  March(gs.InvadersB, gs.MarchDirB, gs.MarchDelayB);
}

// Stage 3: formation B swings from side to side in 3-pixel steps every seventh frame and
// never comes down; a turning step moves nothing.
void SweepInvadersB() {
  if (gs.MarchDelayB > 0) {
    gs.MarchDelayB = Add16(gs.MarchDelayB, -1);
    return;
  }
  const int16_t lead_x = gs.InvadersB[0].X;
  if (gs.MarchDirB == kRight) {
    if (lead_x < 50) {
      Shift(gs.InvadersB, 3, 0);
    } else {
      gs.MarchDirB = kLeft;
    }
  } else if (lead_x > 6) {
    Shift(gs.InvadersB, -3, 0);
  } else {
    gs.MarchDirB = kRight;
  }
  gs.MarchDelayB = 6;
}

void DrawInvadersA() {
  Draw(gs.InvadersA, InvaderASprite);
}
void DrawInvadersB() {
  Draw(gs.InvadersB, InvaderBSprite);
}

}  // namespace vorlimba
