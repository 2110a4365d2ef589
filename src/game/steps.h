// The step procedures of the game, one concern each: the cannon, the formations, enemy fire,
// the shields, the boss, combat and the scenes. They change the game state and draw on the
// playfield through the platform's operations; the step lists at the end run them in the
// order of one frame.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlimba {

// The cannon and its shots.
void PlayerFire();
void SpawnPlayerShot(int16_t x, int16_t y, int16_t dx, int16_t dy);
void MovePlayer();
void MovePlayerShots();
void DrawPlayer();
void DrawPlayerShots();

// The formations.
void LayoutInvadersA(int16_t& x, int16_t& y);
void LayoutInvadersB(int16_t& x, int16_t& y);
void MarchInvadersA();
void MarchInvadersB();
void SweepInvadersB();
void DrawInvadersA();
void DrawInvadersB();

// Enemy fire.
void InvadersAFire();
void InvadersBFire();
void MoveShotsA();
void MoveShotsB();
void DrawShotsA();
void DrawShotsB();

// The shields.
void BuildShields();
void DrawShields();

// The boss and its laser.
void MoveBoss();
void StartLaser();
void MoveLaser();
void DrawBoss();
void DrawLaser();
void BossDeathBurst();

// Combat.
void CheckCollisions();
void AnimateExplosions();

// Scenes and stages.
void TitleScreen();
void SetupStage2();
void SetupStage3();
void ShowStageIntro();
void CheckStageProgress();
void ShowGameOver();
void ShowEnding();
void PrintCentered(std::string_view text);

// The step lists of one frame.
void RunStage1Play();
void RunStage2Play();
void RunStage3Play();
void RunEnding();

}  // namespace vorlimba
