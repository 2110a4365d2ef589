// The game's sound cues: which moments of play make a sound. The program tells them from the
// game's state; the sound only knows them by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vorlimba {

// In the order they sound within one pass (a stage's jingle before its first march note).
enum class Cue : uint8_t {
  Stage,     // a game or a stage starts
  March,     // a formation takes a step
  Shot,      // the cannon fires
  Invader,   // an invader is hit
  Shield,    // a shield block is shot away
  BossHit,   // the boss takes a hit
  BossDown,  // the boss is destroyed
  Laser,     // the boss fires its laser
  Hit,       // the cannon is hit, or its energy has run out
  GameOver,  // the game is lost
  Ending,    // the game is won: the credits roll
};

inline constexpr int kCueCount = 11;

inline constexpr std::array<std::string_view, kCueCount> kCueNames = {
    "stage",     "march", "shot", "invader",  "shield", "boss-hit",
    "boss-down", "laser", "hit",  "gameover", "ending"};

constexpr std::string_view CueName(Cue cue) {
  return kCueNames[static_cast<std::size_t>(cue)];
}

// The cues of one pass, each at most once.
class CueSet {
 public:
  constexpr CueSet() = default;
  constexpr CueSet(std::initializer_list<Cue> cues) {
    for (Cue cue : cues)
      Add(cue);
  }

  constexpr void Add(Cue cue) { bits_ = static_cast<uint16_t>(bits_ | Bit(cue)); }
  constexpr bool Has(Cue cue) const { return (bits_ & Bit(cue)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint16_t bits() const { return bits_; }
  friend constexpr bool operator==(CueSet a, CueSet b) = default;

  // Calls `f` with each cue of the set, in the order they sound.
  template <typename F>
  constexpr void ForEach(F&& f) const {
    for (int i = 0; i < kCueCount; ++i) {
      if ((bits_ & (1u << i)) != 0) f(static_cast<Cue>(i));
    }
  }

 private:
  static constexpr uint16_t Bit(Cue cue) {
    return static_cast<uint16_t>(1u << static_cast<int>(cue));
  }
  uint16_t bits_ = 0;
};

}  // namespace vorlimba
