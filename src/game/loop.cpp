// Main, its endless loop and the step lists of one frame.
#include "game/loop.h"

#include <cstdint>

#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {
constexpr uint32_t kFrameMs = 50;
}  // namespace

// Stage 1: formation A fires, formation B only marches. Collisions are tested after the
// drawing, so a frame shows positions from before its hits.
void RunStage1Play() {
  PlayerFire();
  InvadersAFire();
  MovePlayer();
  MarchInvadersA();
  MarchInvadersB();
  MovePlayerShots();
  MoveShotsA();
  DrawPlayer();
  DrawInvadersA();
  DrawInvadersB();
  DrawPlayerShots();
  AnimateExplosions();
  DrawShotsA();
  DrawShields();
  CheckCollisions();
  CheckStageProgress();
}

// Stage 2: both formations march and fire.
void RunStage2Play() {
  PlayerFire();
  InvadersAFire();
  InvadersBFire();
  MovePlayer();
  MarchInvadersA();
  MarchInvadersB();
  MovePlayerShots();
  MoveShotsA();
  MoveShotsB();
  DrawPlayer();
  DrawInvadersA();
  DrawInvadersB();
  DrawPlayerShots();
  AnimateExplosions();
  DrawShotsA();
  DrawShotsB();
  DrawShields();
  CheckCollisions();
  CheckStageProgress();
}

// Stage 3: the boss, its laser and formation B's sweep. Here collisions come before the
// drawing, so a hit shows in the frame it happens. A shots move twice, though none fly here.
void RunStage3Play() {
  PlayerFire();
  InvadersAFire();
  StartLaser();
  InvadersBFire();
  MovePlayer();
  MoveBoss();
  MoveLaser();
  SweepInvadersB();
  MoveShotsB();
  MoveShotsA();
  MovePlayerShots();
  MoveShotsA();
  CheckCollisions();
  DrawPlayer();
  DrawBoss();
  DrawLaser();
  DrawInvadersB();
  DrawShotsB();
  DrawPlayerShots();
  AnimateExplosions();
  CheckStageProgress();
  BossDeathBurst();
}

// The ending runs after the whole stage-3 list in the same frame, so the cannon moves and
// fires twice per frame over the credits.
void RunEnding() {
  PlayerFire();
  MovePlayer();
  MovePlayerShots();
  DrawPlayer();
  DrawPlayerShots();
  ShowEnding();
}

namespace {

// One stage's block of a frame: its card, after the stage's setup where it has one, until the
// stage runs; then its play list.
void StageBlock(void (*setup)(), void (*play)()) {
  if (gs.StageRunning == 0) {
    if (setup != nullptr) setup();
    ShowStageIntro();
  } else {
    play();
  }
}

}  // namespace

void Main() {
  ShowMainForm();
  for (;;)
    MainIteration();
}

void MainIteration() {
  if (gs.InGame == 0) {
    // The title runs unpaced; the event pump alone holds it to its present rate.
    TitleScreen();
    PumpEvents();
    return;
  }
  const uint32_t start = NowMs();
  // The stage blocks are tested one after another, so a stage cleared in this frame shows
  // the next stage's card in this same frame.
  if (gs.Stage == 1) StageBlock(nullptr, RunStage1Play);
  if (gs.Stage == 2) StageBlock(SetupStage2, RunStage2Play);
  if (gs.Stage == 3) StageBlock(SetupStage3, RunStage3Play);
  if (gs.EndingOn == kTrue) RunEnding();
  // The finished frame is shown at once, so a key reaches the screen within a frame; but a
  // lost game's card is drawn only after the sleep, so that frame waits for the pump.
  if (gs.GameOverOn != kTrue) PresentFrame();
  // The difference is taken modulo 2^32, so a clock that wraps mid-frame still paces it.
  const uint32_t elapsed = NowMs() - start;
  if (elapsed < kFrameMs) SleepMs(kFrameMs - elapsed);
  ShowGameOver();
  PumpEvents();
}

void Timer1_Timer() {
  // Ticks in every scene: the energy gauge is also the clock.
  gs.SecondTicks = Add16(gs.SecondTicks, 1);
  gs.Energy = Add16(gs.Energy, -1);
}

const GameModule kGame = {
    [] { gs = GameState{}; },
    Main,
    Timer1_Timer,
    [] { return gs.InGame == kTrue; },
};

}  // namespace vorlimba
