// The scenes: the title, the stage setups and cards, stage progress, game over, the ending.
#include <array>
#include <cstdint>
#include <string_view>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/platform.h"

namespace vorlimba {

namespace {

constexpr int16_t kFullEnergy = 170;

constexpr std::array<std::string_view, 13> kCredits = {
    "",    "「Vorlimba」",  "", "==>> Staff <<==", "",        "Produced by Tamrel",
    "",    "SpecialThanks", "", "Orvindale",       "and You", "",
    "END",
};

void PlaceCannon() {
  gs.PlayerShown = kTrue;
  gs.Drift = 0;
  gs.PlayerX = 90;
  gs.PlayerY = 170;
}

// Each formation starts whole and alive, laid out from the playfield's left edge: A's first
// row at y = 30, B's at y = 20.
void LayoutFormationA() {
  int16_t x = 0;
  int16_t y = 30;
  LayoutInvadersA(x, y);
}
void LayoutFormationB() {
  int16_t x = 0;
  int16_t y = 20;
  LayoutInvadersB(x, y);
}

template <size_t N>
void FreeShots(std::array<Shot, N>& shots) {
  for (Shot& shot : shots)
    shot.Active = 0;
}

void HideGauge() {
  SetGaugeVisible(GaugeLine::sen, false);
  SetGaugeVisible(GaugeLine::moto, false);
}

// Nothing of a finished game may reach into the next one: no boss, laser or B shot left
// unseen in flight, no explosion or hit sequence half played, no countdown half spent.
void ForgetLastGame() {
  for (Shot& shot : gs.ShotsB)
    shot = {};
  gs.BossAlive = gs.BossX = gs.BossY = gs.BossDirX = gs.BossDirY = 0;
  gs.BossLife = gs.BossFlash = gs.BossRoll = gs.BossAttacking = gs.BossExploding = 0;
  gs.LaserOn = gs.LaserX = gs.LaserY = gs.LaserDY = gs.LaserFrame = 0;
  gs.PlayerHit = gs.FireDelay = gs.ExplosionDelay = 0;
  gs.MarchDelayA = gs.MarchDelayB = gs.InvadersLeft = 0;
  for (Invader& invader : gs.InvadersA)
    invader.Exploding = 0;
  for (Invader& invader : gs.InvadersB)
    invader.Exploding = 0;
}

}  // namespace

// The whole title scene, and the setup of stage 1: every title frame resets the game to its
// start, so a game begins in the state of the last title frame.
void TitleScreen() {
  KeyDown(Key::Return);  // only clears the key's record: a Return from before does not count
  gs.ShotSlotLimit = 2;
  gs.Stage = 1;
  gs.MarchDirA = 1;
  gs.MarchDirB = 1;
  gs.GameOverOn = 0;
  gs.EndingOn = 0;
  gs.InGame = 0;
  gs.StageRunning = 0;
  PlaceCannon();
  gs.FireCooldown = 50;
  ForgetLastGame();
  LayoutFormationA();
  LayoutFormationB();
  FreeShots(gs.PlayerShots);
  FreeShots(gs.ShotsA);
  BuildShields();
  ClearPlayfield();
  BlitOr(0, 0, TitlePicture);
  if (KeyDown(Key::Return)) {
    gs.InGame = kTrue;
    gs.SecondTicks = 0;
  }
}

// Runs on every frame of the stage-2 card.
void SetupStage2() {
  gs.MarchDirA = 1;
  gs.MarchDirB = 1;
  PlaceCannon();
  gs.FireCooldown = 400;
  gs.ShotSlotLimit = 3;
  LayoutFormationA();
  LayoutFormationB();
  FreeShots(gs.PlayerShots);
  FreeShots(gs.ShotsA);
  FreeShots(gs.ShotsB);
  BuildShields();
}

// Runs on every frame of the stage-3 card. Formation A stays dead and the formations keep
// their march state from stage 2.
void SetupStage3() {
  PlaceCannon();
  gs.FireCooldown = 50;
  gs.ShotSlotLimit = 19;
  FreeShots(gs.PlayerShots);
  LayoutFormationB();
  FreeShots(gs.ShotsB);
  FreeShots(gs.ShotsA);
  gs.LaserOn = 0;
  gs.BossAlive = kTrue;
  gs.BossX = 50;
  gs.BossY = 0;
  gs.BossDirX = 1;
  gs.BossDirY = 1;
  gs.BossLife = 35;
  gs.BossRoll = 12;
  gs.BossAttacking = 0;
  // Stage 3 shows no shields, so none may stand unseen to stop shots.
  for (ShieldBlock& block : gs.Shields)
    block.Alive = 0;
}

// The stage card. It stands until the second timer tick after the stage was entered, so
// between one and two seconds; the frame that starts the stage still shows it.
void ShowStageIntro() {
  ClearPlayfield();
  BlitOr(70, 90, StageLabel);
  if (gs.Stage == 1) {
    BlitOr(100, 90, Digit1);
  } else if (gs.Stage == 2) {
    BlitOr(100, 90, Digit2);
  } else {
    BlitOr(100, 90, Digit3);
  }
  if (gs.SecondTicks > 1) {
    gs.StageRunning = kTrue;
    SetGaugeVisible(GaugeLine::sen, true);
    SetGaugeVisible(GaugeLine::moto, true);
    gs.Energy = kFullEnergy;
  }
}

// The end of every play frame: counts the invaders, thins the enemy fire, keeps the gauge in
// step with the energy, and moves the game on.
void CheckStageProgress() {
  gs.InvadersLeft = 0;
  for (const Invader& invader : gs.InvadersA) {
    if (invader.Alive == kTrue) gs.InvadersLeft = Add16(gs.InvadersLeft, 1);
  }
  for (const Invader& invader : gs.InvadersB) {
    if (invader.Alive == kTrue) gs.InvadersLeft = Add16(gs.InvadersLeft, 1);
  }
  if (gs.Stage == 1 && gs.InvadersLeft <= 10) gs.ShotSlotLimit = 1;
  if (gs.Stage == 2 && gs.InvadersLeft <= 16) gs.ShotSlotLimit = 2;
  if (gs.Energy > 0) {
    SetGaugeX2(GaugeLine::sen, GaugeX1(GaugeLine::sen) + static_cast<float>(gs.Energy));
  } else {
    // The gauge ran empty: the cannon explodes, and the game ends with its explosion.
    gs.PlayerHit = kTrue;
  }
  if (gs.Stage == 3 && gs.BossAlive == 0) {
    HideGauge();
    gs.BossExploding = kTrue;
  }
  if (gs.InvadersLeft == 0 && gs.Stage != 3) {
    // Stage clear: explosions in progress end without their large blast.
    for (Invader& invader : gs.InvadersA)
      invader.Exploding = 0;
    for (Invader& invader : gs.InvadersB)
      invader.Exploding = 0;
    gs.SecondTicks = 0;
    gs.StageRunning = 0;
    HideGauge();
    gs.Stage = Add16(gs.Stage, 1);
    // A pause of a tenth of a second marks the clear: the stage's last picture holds still a
    // moment before the next stage's card, and this frame, already past its 50 ms, is not
    // paced further.
    SleepMs(100);
  }
}

// Drawn last in its frame, over whatever the stage blocks drew, for one to two seconds.
void ShowGameOver() {
  if (gs.GameOverOn != kTrue) return;
  ClearPlayfield();
  HideGauge();
  BlitOr(65, 70, GameOverCard);
  gs.Stage = 1;
  gs.StageRunning = 0;
  if (gs.SecondTicks > 1) {
    gs.GameOverOn = 0;
    gs.InGame = 0;
  }
}

// The ending picture over the cannon and its shots, with the credits from the top down.
void ShowEnding() {
  BlitOr(0, 0, EndingPicture);
  for (std::string_view line : kCredits)
    PrintCentered(line);
}

void PrintCentered(std::string_view text) {
  const float width = MeasureText(text);
  SetTextX((PlayfieldWidth() - width) / 2);
  SetTextColor(kWhite);
  PrintLine(text);
}

}  // namespace vorlimba
