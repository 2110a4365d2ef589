#include "cues/cues.h"

#include <array>
#include <cstddef>

namespace vorlimba::cues {

namespace {

// A flag that comes on: it was anything but -1, and is -1 now.
bool ComesOn(int16_t before, int16_t after) {
  return before != kTrue && after == kTrue;
}

template <typename T, size_t N, typename Field>
bool AnyComesOn(const std::array<T, N>& before, const std::array<T, N>& after, Field field) {
  for (size_t i = 0; i < N; ++i) {
    if (ComesOn(before[i].*field, after[i].*field)) return true;
  }
  return false;
}

}  // namespace

CueSet PassCues(const GameState& before, const GameState& after) {
  CueSet cues;
  const bool in_game = before.InGame == kTrue && after.InGame == kTrue;
  // A stage runs from its card's end until it is cleared or the game is lost; the setups in
  // between change the formations and shields without a sound.
  const bool running = before.StageRunning == kTrue && after.StageRunning == kTrue;

  if ((before.InGame == kFalse && after.InGame == kTrue) || (in_game && after.Stage > before.Stage))
    cues.Add(Cue::Stage);
  // The title resets the whole game on every pass: nothing it changes makes a sound.
  if (in_game) {
    // In stage 3 formation A is gone and formation B's sweep keeps the beat.
    const bool steps = after.MarchDelayA > before.MarchDelayA ||
                       (after.Stage == 3 && after.MarchDelayB > before.MarchDelayB);
    if (running && steps) cues.Add(Cue::March);
    if (AnyComesOn(before.PlayerShots, after.PlayerShots, &Shot::Active)) cues.Add(Cue::Shot);
    if (AnyComesOn(before.InvadersA, after.InvadersA, &Invader::Exploding) ||
        AnyComesOn(before.InvadersB, after.InvadersB, &Invader::Exploding))
      cues.Add(Cue::Invader);
    if (running) {
      for (size_t i = 0; i < after.Shields.size(); ++i) {
        if (before.Shields[i].Alive == kTrue && after.Shields[i].Alive == kFalse) {
          cues.Add(Cue::Shield);
          break;
        }
      }
    }
    if (before.BossAlive == kTrue && after.BossLife < before.BossLife) cues.Add(Cue::BossHit);
    if (before.BossAlive == kTrue && after.BossAlive == kFalse) cues.Add(Cue::BossDown);
    if (ComesOn(before.LaserOn, after.LaserOn)) cues.Add(Cue::Laser);
    if (ComesOn(before.PlayerHit, after.PlayerHit)) cues.Add(Cue::Hit);
  }
  if (ComesOn(before.GameOverOn, after.GameOverOn)) cues.Add(Cue::GameOver);
  if (ComesOn(before.EndingOn, after.EndingOn)) cues.Add(Cue::Ending);
  return cues;
}

}  // namespace vorlimba::cues
