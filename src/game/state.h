// GameState: every variable of the game, one instance for the whole process.
//
// Every field is a 16-bit signed integer, and its arithmetic wraps at 16 bits: the game's
// rules are those of these integers, wrap included (the hit tests rely on it).
// Flags hold -1 for true and 0 for false; each test compares with -1 or with 0, and the two
// are not the same test: a flag holding any other value is false to a comparison with -1.
#pragma once

#include <array>
#include <cstdint>

namespace vorlimba {

// The 16-bit sum a + b, wrapped. C++ would otherwise add in int and compare the unwrapped
// value; the hit tests rely on the wrap.
constexpr int16_t Add16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

struct Shot {
  int16_t Active;  // -1 in flight, 0 free
  int16_t X;
  int16_t Y;
  int16_t DX;
  int16_t DY;
};

struct Invader {
  int16_t Exploding;  // -1 while its explosion shows
  int16_t Alive;
  int16_t X;
  int16_t Y;
};

struct ShieldBlock {
  int16_t Alive;
  int16_t X;
  int16_t Y;
};

struct GameState {
  // The flow of scenes.
  int16_t InGame;
  int16_t Stage;
  int16_t StageRunning;
  int16_t SecondTicks;
  int16_t Energy;
  int16_t GameOverOn;
  int16_t EndingOn;
  int16_t InvadersLeft;

  // The cannon.
  int16_t PlayerX;
  int16_t PlayerY;
  int16_t Drift;
  int16_t FireDelay;
  int16_t PlayerHit;
  int16_t PlayerShown;

  // The formations and the shared explosion countdown.
  int16_t MarchDirA;
  int16_t MarchDirB;
  int16_t MarchDelayA;
  int16_t MarchDelayB;
  int16_t ExplosionDelay;

  // Enemy fire.
  int16_t FireCooldown;
  int16_t ShotSlotLimit;

  // The shield layout cursor.
  int16_t ShieldCursorX;
  int16_t ShieldCursorY;

  // The boss and its laser.
  int16_t BossAlive;
  int16_t BossX;
  int16_t BossY;
  int16_t BossDirX;
  int16_t BossDirY;
  int16_t BossLife;
  int16_t BossFlash;
  int16_t BossRoll;
  int16_t BossAttacking;
  int16_t BossExploding;
  int16_t LaserOn;
  int16_t LaserX;
  int16_t LaserY;
  int16_t LaserDY;
  int16_t LaserFrame;

  std::array<Shot, 2> PlayerShots;
  std::array<Invader, 21> InvadersA;
  std::array<Shot, 30> ShotsA;
  std::array<Invader, 7> InvadersB;
  std::array<Shot, 20> ShotsB;
  std::array<ShieldBlock, 90> Shields;
};

// The one game state, zeroed at process start.
extern GameState gs;

}  // namespace vorlimba
