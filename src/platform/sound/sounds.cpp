#include "platform/sound/sounds.h"

#include <array>

namespace vorlimba::sound {

namespace {

constexpr uint32_t Ms(uint32_t ms) {
  return ms * (kSampleRate / 1000);
}

// The pitch of a note in thousandths of a hertz: `semitone` 0 to 11 from C, in `octave` (the
// octave of the A at 440 Hz is 4), in equal temperament.
constexpr uint32_t Note(int semitone, int octave) {
  constexpr std::array<uint32_t, 12> kOctave4 = {261626, 277183, 293665, 311127, 329628, 349228,
                                                 369994, 391995, 415305, 440000, 466164, 493883};
  const uint32_t pitch = kOctave4[static_cast<size_t>(semitone)];
  return octave >= 4 ? pitch << (octave - 4) : pitch >> (4 - octave);
}

constexpr int C = 0, Eb = 3, E = 4, G = 7, Ab = 8, Bb = 10;

constexpr uint32_t Hz(uint32_t hz) {
  return hz * 1000;
}

constexpr Tone Square(uint32_t start_ms, uint32_t length_ms, uint8_t duty, uint32_t from,
                      uint32_t to, uint16_t level, Fall fall, uint8_t smooth = 0,
                      uint32_t attack = Ms(1)) {
  return {Ms(start_ms), Ms(length_ms),
          Wave::Square, duty,
          from,         to,
          level,        static_cast<uint16_t>(attack),
          fall,         smooth};
}
constexpr Tone Triangle(uint32_t start_ms, uint32_t length_ms, uint32_t from, uint32_t to,
                        uint16_t level, Fall fall, uint32_t attack = Ms(1)) {
  return {Ms(start_ms),   Ms(length_ms),
          Wave::Triangle, 0,
          from,           to,
          level,          static_cast<uint16_t>(attack),
          fall,           0};
}
constexpr Tone Noise(uint32_t start_ms, uint32_t length_ms, uint32_t from, uint32_t to,
                     uint16_t level, Fall fall, uint8_t smooth = 0, uint32_t attack = Ms(1)) {
  return {
      Ms(start_ms), Ms(length_ms), Wave::Noise, 0, from, to, level, static_cast<uint16_t>(attack),
      fall,         smooth};
}

template <size_t N>
constexpr uint32_t LengthOf(const std::array<Tone, N>& tones) {
  uint32_t end = 0;
  for (const Tone& tone : tones)
    end = tone.start + tone.length > end ? tone.start + tone.length : end;
  return end;
}

// A crisp "pew": a thin square diving two octaves, over a tick of bright noise.
constexpr std::array kShot = {
    Square(0, 110, 64, Hz(1760), Hz(440), 8000, Fall::Squared, 1),
    Noise(0, 20, Hz(16000), Hz(16000), 3500, Fall::Cubed),
};

// An invader bursts: a rush of noise that darkens as it dies, with a falling thump.
constexpr std::array kInvader = {
    Noise(0, 260, Hz(9000), Hz(1200), 10000, Fall::Squared, 1),
    Triangle(0, 200, Hz(220), Hz(55), 5000, Fall::Squared),
};

// A shield block chips away: the smallest click, kept quiet, since they come in showers.
constexpr std::array kShield = {
    Noise(0, 14, Hz(20000), Hz(20000), 6500, Fall::Cubed, 2, Ms(1) / 2),
    Triangle(0, 12, Hz(3000), Hz(2000), 3000, Fall::Cubed, Ms(1) / 2),
};

// The boss rings like struck metal: partials at a bell's uneven ratios (1, 2.76, 5.40).
constexpr std::array kBossHit = {
    Triangle(0, 450, Note(C, 6), Note(C, 6), 7000, Fall::Cubed),
    Triangle(0, 300, Hz(2884), Hz(2884), 4500, Fall::Cubed),
    Square(0, 160, 32, Hz(5655), Hz(5655), 1500, Fall::Cubed, 2),
    Noise(0, 8, Hz(24000), Hz(24000), 3000, Fall::Cubed),
};

// The boss goes down: a blast, then a long rumble sinking out of hearing.
constexpr std::array kBossDown = {
    Noise(0, 250, Hz(6000), Hz(2000), 6000, Fall::Squared, 1),
    Noise(0, 1800, Hz(2500), Hz(150), 7000, Fall::Squared, 3, Ms(5)),
    Triangle(0, 1500, Hz(90), Hz(28), 8000, Fall::Squared, Ms(5)),
    Square(0, 1200, 128, Hz(55), Hz(30), 2000, Fall::Squared, 4, Ms(10)),
};

// The laser: two squares a hair apart, beating as they fall, a long buzz.
constexpr std::array kLaser = {
    Square(0, 1100, 100, Hz(700), Hz(90), 5000, Fall::Held, 2, Ms(5)),
    Square(0, 1100, 128, Hz(707), Hz(92), 4500, Fall::Held, 2, Ms(5)),
};

// The cannon is hit: a heavy, low thud.
constexpr std::array kHit = {
    Triangle(0, 350, Hz(160), Hz(35), 12000, Fall::Squared),
    Noise(0, 150, Hz(3000), Hz(400), 6000, Fall::Squared, 3),
    Square(0, 250, 128, Hz(80), Hz(30), 4000, Fall::Squared, 4),
};

// A short tune: square notes over a triangle an octave down.
template <size_t N>
constexpr std::array<Tone, 2 * N> Tune(const std::array<std::array<uint32_t, 3>, N>& notes,
                                       uint16_t level) {
  std::array<Tone, 2 * N> tones{};
  for (size_t i = 0; i < N; ++i) {
    const auto [start, length, pitch] = notes[i];
    tones[2 * i] = Square(start, length, 64, pitch, pitch, level, Fall::Linear, 1);
    tones[2 * i + 1] = Triangle(start, length, pitch / 2, pitch / 2, level, Fall::Linear);
  }
  return tones;
}

// A stage begins: a quick climb up a major chord.
constexpr auto kStage = Tune<4>(
    {{{0, 70, Note(C, 5)}, {70, 70, Note(E, 5)}, {140, 70, Note(G, 5)}, {210, 260, Note(C, 6)}}},
    4500);

// The game is lost: down a minor chord, the last note sagging.
constexpr std::array<Tone, 7> kGameOver = [] {
  std::array<Tone, 7> tones{};
  const auto falling =
      Tune<3>({{{0, 160, Note(G, 4)}, {170, 160, Note(Eb, 4)}, {340, 160, Note(C, 4)}}}, 4500);
  for (size_t i = 0; i < falling.size(); ++i)
    tones[i] = falling[i];
  tones[6] = Square(510, 500, 128, Note(C, 4), Note(C, 4) * 15 / 16, 4000, Fall::Linear, 2);
  return tones;
}();

// The game is won: a fanfare rising to a held chord.
constexpr std::array<Tone, 11> kEnding = [] {
  std::array<Tone, 11> tones{};
  const auto rising = Tune<4>(
      {{{0, 90, Note(G, 4)}, {90, 90, Note(C, 5)}, {180, 90, Note(E, 5)}, {270, 90, Note(G, 5)}}},
      4000);
  for (size_t i = 0; i < rising.size(); ++i)
    tones[i] = rising[i];
  tones[8] = Square(360, 520, 64, Note(C, 6), Note(C, 6), 4000, Fall::Linear, 1);
  tones[9] = Triangle(360, 520, Note(E, 5), Note(E, 5), 3500, Fall::Linear);
  tones[10] = Triangle(360, 520, Note(G, 4), Note(G, 4), 3500, Fall::Linear);
  return tones;
}();

// One step of the march: a low triangle with a soft square's edge on it.
constexpr std::array<Tone, 2> MarchNote(uint32_t pitch) {
  return {Triangle(0, 140, pitch, pitch, 12000, Fall::Squared),
          Square(0, 100, 64, pitch, pitch, 3500, Fall::Squared, 3)};
}
constexpr std::array<std::array<Tone, 2>, kMarchNotes> kMarch = {
    MarchNote(Note(C, 3)), MarchNote(Note(Bb, 2)), MarchNote(Note(Ab, 2)), MarchNote(Note(G, 2))};

template <size_t N>
constexpr Sound Make(const std::array<Tone, N>& tones) {
  return {tones, LengthOf(tones)};
}

const std::array<Sound, kCueCount> kSounds = {
    Make(kStage),    Make(kMarch[0]), Make(kShot), Make(kInvader),  Make(kShield), Make(kBossHit),
    Make(kBossDown), Make(kLaser),    Make(kHit),  Make(kGameOver), Make(kEnding)};

const std::array<Sound, kMarchNotes> kMarchSounds = {Make(kMarch[0]), Make(kMarch[1]),
                                                     Make(kMarch[2]), Make(kMarch[3])};

}  // namespace

const Sound& SoundOf(Cue cue, int march_note) {
  if (cue == Cue::March) return kMarchSounds[static_cast<size_t>(march_note) % kMarchNotes];
  return kSounds[static_cast<size_t>(cue)];
}

}  // namespace vorlimba::sound
