// The mixer: plays the cues' sounds on a fixed set of voices and mixes them into 16-bit
// samples, at the player's volume. Whole-number arithmetic throughout, so that the same cues
// make the same samples everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/sound/cue.h"
#include "platform/sound/sounds.h"
#include "platform/sound/step_table.h"

namespace vorlimba::sound {

inline constexpr int kVoices = 8;
inline constexpr int kMaxTones = 12;  // the most tones any one sound has

// The mix's last stage, for loud moments when many sounds meet: up to three quarters of full
// scale a sample passes as it is; above, it bends smoothly towards full scale, which it never
// reaches, so overlapping sounds grow a little harsher rather than clipping flat.
int16_t SoftLimit(int64_t sample);

class Mixer {
 public:
  // Starts the sounds of one pass's cues, in their order. A march step plays the march's next
  // note; a stage's start takes the march back to its first.
  void Play(CueSet cues);
  // Follows one pass's cues without a sound: the march still takes its steps.
  void Follow(CueSet cues);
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
    // A state from well inside the noise register's sequence, where its ones and zeros come
    // evenly mixed from the first clock on. From 1 it would begin with fourteen zeros in a
    // row, and a short burst of noise would push the speaker one way: a thump, not a hiss.
    uint16_t lfsr = 0x72BA;
    int32_t smoothed = 0;
    int64_t pitch_step = 0;   // phase step, in 65536ths
    int64_t pitch_slide = 0;  // change of the phase step each sample, in 65536ths
    uint32_t last_step = 0;   // the phase step into this sample
    // A square's jumps still being smoothed: what each of the next samples takes back, from
    // the sample at `at` on, round the ring.
    std::array<int32_t, kStepWidth> steps{};
    size_t at = 0;
    std::array<uint32_t, kStepWidth / 2> phases{};  // a triangle's, the last samples'
  };
  struct Voice {
    const Sound* sound = nullptr;  // null: free
    uint32_t position = 0;         // samples played
    uint64_t started = 0;          // when it started, in sounds started
    std::array<ToneState, kMaxTones> tones{};
  };

  void RenderVoice(Voice& voice, std::span<int32_t> mix);
  // A square's or the noise's jump from one level to another, made as a plain wave makes it,
  // has partials far past what 48 kHz can hold, and they would fold back down as false,
  // inharmonic tones. So each jump, `since` of phase ago with the phase moving `step` a
  // sample, is spread over the samples around it as the band-limited step of step_table.h
  // has it (and so is heard half the step's width late): from this sample on, the wave takes
  // back what the step has not reached yet.
  static void AddStep(ToneState& state, uint32_t since, uint32_t step, int32_t jump);
  // The same for a triangle's corner, where its slope turns by `sign` (1: from falling to
  // rising) times twice its own, with the band-limited ramp's table.
  static void AddCorner(ToneState& state, uint32_t since, uint32_t step, int sign);
  // This sample's share of the jumps being spread.
  static int32_t TakeSteps(ToneState& state);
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
