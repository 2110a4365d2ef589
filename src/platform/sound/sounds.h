// The game's sounds, synthesised as the arcade chips did: square, triangle and noise tones
// with sliding pitch and simple envelopes. Everything is whole numbers, so the same cues make
// the same samples on every machine.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sound/cue.h"

namespace vorlimba::sound {

inline constexpr uint32_t kSampleRate = 48000;  // samples a second, mono

enum class Wave : uint8_t { Square, Triangle, Noise };

// How a tone's loudness falls after its attack.
enum class Fall : uint8_t {
  Held,     // stays, then fades out over its last quarter
  Linear,   // falls straight to silence at its end
  Squared,  // falls fast, then lingers (a struck sound)
  Cubed,    // falls faster still (a ping, a click)
};

// One tone of a sound. Every tone starts from silence (its attack) and ends in silence, so
// no sound clicks as it starts or stops.
struct Tone {
  uint32_t start;   // samples from the sound's start
  uint32_t length;  // samples
  Wave wave;
  uint8_t duty;     // a square's high part of its cycle, in 256ths (128: a half)
  uint32_t from;    // pitch at the tone's start, in thousandths of a hertz (noise: its rate)
  uint32_t to;      // pitch at its end; the pitch slides in a straight line between them
  uint16_t level;   // peak amplitude, out of 32767
  uint16_t attack;  // samples from silence to the peak
  Fall fall;
  uint8_t smooth;  // a low-pass that softens the tone: 0 none, each step halves its reach
};

struct Sound {
  std::span<const Tone> tones;
  uint32_t length;  // samples, to the end of its last tone
};

// The four notes the formations march to, falling, over and over.
inline constexpr int kMarchNotes = 4;

// The sound of `cue`; a march step plays `march_note` (0 to 3) of the march.
const Sound& SoundOf(Cue cue, int march_note = 0);

// The sounds of one pass's cues after another's: a march step plays the march's next note, and
// a stage's start takes the march back to its first.
class CueSounds {
 public:
  // Calls `play(cue, sound)` for each of `cues`, in their order.
  template <typename F>
  void ForEach(CueSet cues, F&& play) {
    cues.ForEach([&](Cue cue) {
      if (cue == Cue::Stage) march_note_ = 0;
      play(cue, SoundOf(cue, march_note_));
      if (cue == Cue::March) march_note_ = (march_note_ + 1) % kMarchNotes;
    });
  }

 private:
  int march_note_ = 0;
};

}  // namespace vorlimba::sound
