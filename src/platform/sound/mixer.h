// The mixer: plays the cues' sounds on a fixed set of voices and mixes them into 16-bit
// samples, at the player's volume. Whole-number arithmetic throughout, so that the same cues
// make the same samples everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/sound/cue.h"
#include "platform/sound/sounds.h"

namespace vorlimba::sound {

inline constexpr int kVoices = 8;
inline constexpr int kMaxTones = 12;  // the most tones any one sound has

class Mixer {
 public:
  // Starts the sounds of one pass's cues, in their order. A march step plays the march's next
  // note; a stage's start takes the march back to its first.
  void Play(CueSet cues);
  // Starts one sound. With every voice busy, it takes the voice of the sound that has played
  // longest.
  void Start(const Sound& sound);

  // Mixes the next samples of everything playing into `out`, overwriting it.
  void Render(std::span<int16_t> out);

  // The volume, 0 (silent) to 100 (full), as the player hears it: each step sounds alike.
  // Changes and muting fade over a few milliseconds rather than clicking.
  void SetVolume(int percent);
  int volume() const { return volume_; }
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  // Fades out everything playing, over the same few milliseconds, and frees its voices.
  void StopAll();

  int playing() const;                           // voices sounding now
  uint64_t started() const { return started_; }  // sounds started so far

 private:
  struct ToneState {
    uint32_t phase = 0;
    uint16_t lfsr = 1;
    int32_t smoothed = 0;
    int64_t pitch_step = 0;   // phase step, in 65536ths
    int64_t pitch_slide = 0;  // change of the phase step each sample, in 65536ths
  };
  struct Voice {
    const Sound* sound = nullptr;  // null: free
    uint32_t position = 0;         // samples played
    uint64_t started = 0;          // when it started, in sounds started
    std::array<ToneState, kMaxTones> tones{};
  };

  void RenderVoice(Voice& voice, std::span<int32_t> mix);
  uint32_t TargetGain() const;

  std::array<Voice, kVoices> voices_{};
  CueSounds sounds_;
  int volume_ = 100;
  bool muted_ = false;
  uint32_t gain_ = 65536;  // the gain now, in 65536ths; it moves towards TargetGain()
  bool stopping_ = false;  // fading out to StopAll's silence
  uint64_t started_ = 0;
};

}  // namespace vorlimba::sound
