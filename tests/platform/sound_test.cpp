// The sounds and their mixer: every sound starts and ends in silence, the sounds differ, the
// waves fold no partials back, no sound sits to one side of silence, loud mixes bend short
// of full scale instead of clipping, voices are taken back when all are busy, the volume and
// muting act (fading rather than clicking), and the march walks its four notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sounds.h"

namespace vorlimba::sound {
namespace {

constexpr size_t kMs = kSampleRate / 1000;

std::vector<int16_t> Render(Mixer& mixer, size_t samples) {
  std::vector<int16_t> out(samples, 12345);
  mixer.Render(out);
  return out;
}

// One sound alone, from its start to `samples`.
std::vector<int16_t> Alone(const Sound& sound, size_t samples) {
  Mixer mixer;
  mixer.Start(sound);
  return Render(mixer, samples);
}

int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i)
    peak = std::max(peak, std::abs(int{samples[i]}));
  return peak;
}

std::vector<Cue> AllCues() {
  std::vector<Cue> cues;
  for (int i = 0; i < kCueCount; ++i)
    cues.push_back(static_cast<Cue>(i));
  return cues;
}

TEST(Sound, EverySoundStartsAndEndsInSilenceAndThenStops) {
  for (Cue cue : AllCues()) {
    const Sound& sound = SoundOf(cue);
    const std::string name(CueName(cue));
    const std::vector<int16_t> out = Alone(sound, sound.length + 10 * kMs);
    const int peak = Peak(out, 0, sound.length);
    // Loud enough to hear, with room for others beside it.
    EXPECT_GT(peak, 3000) << name;
    EXPECT_LT(peak, 26000) << name;
    // No click: the first samples rise from nothing, the last ones die away to it.
    EXPECT_LT(std::abs(int{out[0]}), 100) << name;
    EXPECT_LT(Peak(out, 0, kMs / 4), peak / 4) << name;
    EXPECT_LT(Peak(out, sound.length - kMs / 2, sound.length), peak / 20) << name;
    EXPECT_EQ(Peak(out, sound.length, out.size()), 0) << name;
    // A few milliseconds (the click of a shield block) to two seconds (the boss's fall).
    EXPECT_GE(sound.length, 10 * kMs) << name;
    EXPECT_LE(sound.length, 2000 * kMs) << name;
  }
}

// How often the sound crosses zero, a rough measure of its pitch and brightness.
double CrossingsPerMs(const std::vector<int16_t>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return crossings / static_cast<double>(samples.size() / kMs);
}

// Where in its length a sound's energy lies, on average: near 0 for a strike that dies away,
// near a half for a tune.
double EnergyCentre(const std::vector<int16_t>& samples) {
  double energy = 0;
  double moment = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double e = double(samples[i]) * samples[i];
    energy += e;
    moment += e * double(i);
  }
  return moment / energy / double(samples.size());
}

double Ratio(double a, double b) {
  return std::max(a, b) / std::max(1e-9, std::min(a, b));
}

TEST(Sound, TheSoundsAreClearlyDifferent) {
  // Any two differ by a third in length, in brightness, or in where their energy lies.
  const std::vector<Cue> cues = AllCues();
  for (size_t a = 0; a < cues.size(); ++a) {
    for (size_t b = a + 1; b < cues.size(); ++b) {
      const Sound& sa = SoundOf(cues[a]);
      const Sound& sb = SoundOf(cues[b]);
      const std::vector<int16_t> xa = Alone(sa, sa.length);
      const std::vector<int16_t> xb = Alone(sb, sb.length);
      const double ca = CrossingsPerMs(xa);
      const double cb = CrossingsPerMs(xb);
      const double ea = EnergyCentre(xa);
      const double eb = EnergyCentre(xb);
      EXPECT_TRUE(Ratio(sa.length, sb.length) > 1.33 || Ratio(ca, cb) > 1.33 ||
                  Ratio(ea, eb) > 1.33)
          << CueName(cues[a]) << " and " << CueName(cues[b]) << ": lengths " << sa.length << "/"
          << sb.length << ", crossings " << ca << "/" << cb << ", energy centres " << ea << "/"
          << eb;
    }
  }
}

TEST(Sound, TheLastStageBendsLoudSamplesShortOfFullScale) {
  // Up to three quarters of full scale a sample passes unchanged; beyond, it bends smoothly
  // (no step, no flat top), keeps its order and its sign, and never reaches full scale.
  for (int64_t x :
       {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{12345}, int64_t{24576}, int64_t{-24576}}) {
    EXPECT_EQ(SoftLimit(x), x);
  }
  int64_t previous = SoftLimit(24576);
  for (int64_t x = 24577; x < 2'000'000; x += 1 + x / 1000) {
    const int64_t y = SoftLimit(x);
    ASSERT_GE(y, previous) << x;
    ASSERT_LE(y - previous, 1 + x / 1000) << x;  // never steeper than the straight line
    ASSERT_LT(y, 32767) << x;
    ASSERT_EQ(SoftLimit(-x), -y) << x;
    previous = y;
  }
  EXPECT_LT(SoftLimit(int64_t{1} << 40), 32767);
  EXPECT_GT(SoftLimit(int64_t{1} << 40), 32700);
}

TEST(Sound, ManyLoudSoundsAreBentNotClipped) {
  // Eight rumbles at once: the quiet parts add up exactly, the loud ones bend below full
  // scale, and nothing ever wraps round or sits at the limit.
  const Sound& rumble = SoundOf(Cue::BossDown);
  const std::vector<int16_t> one = Alone(rumble, rumble.length);
  Mixer mixer;
  for (int i = 0; i < kVoices; ++i)
    mixer.Start(rumble);
  const std::vector<int16_t> all = Render(mixer, rumble.length);
  int bent = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    const int sum = kVoices * int{one[i]};
    ASSERT_LT(std::abs(int{all[i]}), 32767) << "sample " << i;
    if (std::abs(sum) <= 24576) {
      ASSERT_EQ(all[i], sum) << "sample " << i;
    } else {
      ASSERT_EQ(all[i] < 0, sum < 0) << "sample " << i;
      ASSERT_GT(std::abs(int{all[i]}), 24576) << "sample " << i;
      ++bent;
    }
  }
  EXPECT_GT(bent, 1000) << "the case should reach past the knee";
}

TEST(Sound, ABusyMixerTakesTheOldestVoice) {
  const Sound& laser = SoundOf(Cue::Laser);
  Mixer mixer;
  mixer.Start(SoundOf(Cue::Shot));
  for (int i = 0; i < kVoices; ++i)
    mixer.Start(laser);
  EXPECT_EQ(mixer.playing(), kVoices);
  // Only the lasers are heard: the shot, started first, gave up its voice.
  Mixer lasers;
  for (int i = 0; i < kVoices; ++i)
    lasers.Start(laser);
  EXPECT_EQ(Render(mixer, 200 * kMs), Render(lasers, 200 * kMs));
  EXPECT_EQ(mixer.started(), uint64_t{kVoices + 1});
}

// The strength of `hz` in the middle of `samples`, under a Hann window.
double Strength(const std::vector<int16_t>& samples, double hz) {
  const size_t n = samples.size() / 2;
  const size_t from = samples.size() / 4;
  double re = 0;
  double im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
    const double a = 2 * M_PI * hz * double(i) / kSampleRate;
    re += w * samples[from + i] * std::cos(a);
    im += w * samples[from + i] * std::sin(a);
  }
  return std::hypot(re, im);
}

double Decibels(double ratio) {
  return 20 * std::log10(std::max(ratio, 1e-12));
}

TEST(Sound, WavesKeepTheirPartialsAndFoldNoneBack) {
  // A steady square or triangle: its partials below 12 kHz are as they should be (the n-th of
  // a pulse `duty` 256ths wide: |sin(n pi duty / 256)| / n of the first; of a triangle, 1/n^2
  // of the first for odd n, none for even), and the partials past half the sample rate, which
  // a plain wave folds back as false tones, are not heard.
  struct Case {
    Wave wave;
    uint32_t hz;
    uint8_t duty;
  };
  for (const Case& c : {Case{Wave::Square, 700, 100}, Case{Wave::Square, 1760, 64},
                        Case{Wave::Square, 5655, 32}, Case{Wave::Square, 3001, 128},
                        Case{Wave::Triangle, 2884, 0}, Case{Wave::Triangle, 1046, 0}}) {
    const std::array tones = {
        Tone{0, 200 * kMs, c.wave, c.duty, c.hz * 1000, c.hz * 1000, 8000, 48, Fall::Held, 0}};
    const std::vector<int16_t> out = Alone(Sound{tones, 200 * kMs}, 200 * kMs);
    const double first = Strength(out, c.hz);
    const std::string name =
        std::string(c.wave == Wave::Square ? "square " : "triangle ") + std::to_string(c.hz);
    for (uint32_t n = 2; n * c.hz < 12000; ++n) {
      const double expected = c.wave == Wave::Square
                                  ? std::abs(std::sin(n * M_PI * c.duty / 256)) /
                                        std::abs(std::sin(M_PI * c.duty / 256)) / n
                                  : (n % 2 == 1 ? 1.0 / (n * n) : 0.0);
      if (expected < 0.01) continue;
      EXPECT_NEAR(Decibels(Strength(out, n * c.hz) / first), Decibels(expected), 0.5)
          << name << ", partial " << n;
    }
    double loudest_fold = 0;
    for (uint32_t n = 24000 / c.hz + 1; n * c.hz < 400000; ++n) {
      const uint32_t at = n * c.hz % kSampleRate;
      const uint32_t folded = std::min(at, kSampleRate - at);
      // Folds that land on or beside a true partial cannot be told from it.
      const uint32_t off = folded % c.hz;
      if (folded > 16000 || std::min(off, c.hz - off) < 250) continue;
      loudest_fold = std::max(loudest_fold, Strength(out, folded) / first);
    }
    EXPECT_LT(Decibels(loudest_fold), -70) << name;
  }
}

TEST(Sound, NoSoundPushesTheSpeakerToOneSide) {
  // Each sound swings evenly about silence: no lasting offset that would thump.
  for (Cue cue : AllCues()) {
    const Sound& sound = SoundOf(cue);
    const std::vector<int16_t> out = Alone(sound, sound.length);
    double sum = 0;
    double squares = 0;
    for (int16_t v : out) {
      sum += v;
      squares += double(v) * v;
    }
    const double mean = sum / double(out.size());
    const double rms = std::sqrt(squares / double(out.size()));
    EXPECT_LT(std::abs(mean), rms / 40) << CueName(cue) << ": mean " << mean << ", rms " << rms;
  }
}

TEST(Sound, RenderingInPiecesGivesTheSameSamples) {
  // A sound device asks for whatever amount it likes.
  Mixer whole;
  Mixer pieces;
  const CueSet cues{Cue::Stage, Cue::March, Cue::Shot, Cue::BossHit};
  whole.Play(cues);
  pieces.Play(cues);
  const std::vector<int16_t> expected = Render(whole, 600 * kMs);
  const std::vector<size_t> sizes = {1, 7, 255, 256, 257, 1024, 3};
  std::vector<int16_t> got;
  for (size_t k = 0; got.size() < expected.size(); ++k) {
    const size_t size = std::min(sizes[k % sizes.size()], expected.size() - got.size());
    const std::vector<int16_t> piece = Render(pieces, size);
    got.insert(got.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(got, expected);
}

TEST(Sound, VolumeAndMute) {
  const Sound& hit = SoundOf(Cue::Hit);
  const std::vector<int16_t> full = Alone(hit, hit.length);
  struct Setting {
    int volume;
    bool muted;
    int gain;  // in 65536ths: the square of the volume's share
  };
  for (const Setting& setting :
       {Setting{100, false, 65536}, Setting{50, false, 16384}, Setting{70, false, 32112},
        Setting{0, false, 0}, Setting{100, true, 0}, Setting{150, false, 65536},
        Setting{-5, false, 0}}) {
    Mixer mixer;
    mixer.SetVolume(setting.volume);
    mixer.SetMuted(setting.muted);
    EXPECT_EQ(mixer.volume(), std::clamp(setting.volume, 0, 100));
    mixer.Start(hit);
    const std::vector<int16_t> out = Render(mixer, hit.length);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], (int64_t{full[i]} * setting.gain) >> 16)
          << "volume " << setting.volume << (setting.muted ? " muted" : "") << ", sample " << i;
    }
  }
}

TEST(Sound, MutingFadesOutWithoutAClickAndUnmutingBringsTheSoundBack) {
  const Sound& laser = SoundOf(Cue::Laser);
  const std::vector<int16_t> plain = Alone(laser, 400 * kMs);
  Mixer mixer;
  mixer.Start(laser);
  Render(mixer, 200 * kMs);
  mixer.SetMuted(true);
  EXPECT_TRUE(mixer.muted());
  const std::vector<int16_t> fading = Render(mixer, 100 * kMs);
  // The first sample after the mute is nearly what it would have been; within 11 ms all is
  // silent; the fade only ever lowers the sound.
  const int16_t unmuted = plain[200 * kMs];
  EXPECT_GE(std::abs(int{fading[0]}), std::abs(int{unmuted}) * 9 / 10);
  EXPECT_EQ(Peak(fading, 11 * kMs, fading.size()), 0);
  for (size_t i = 0; i < 11 * kMs; ++i)
    ASSERT_LE(std::abs(int{fading[i]}), std::abs(int{plain[200 * kMs + i]})) << "sample " << i;
  mixer.SetMuted(false);
  const std::vector<int16_t> back = Render(mixer, 100 * kMs);
  EXPECT_GT(Peak(back, 11 * kMs, back.size()), 1000);
}

TEST(Sound, StoppingFadesEverythingOutAndFreesTheVoices) {
  // A paused game: what plays fades out; the sounds after the pause play from their start.
  Mixer mixer;
  mixer.Play({Cue::Laser, Cue::BossDown});
  Render(mixer, 100 * kMs);
  mixer.StopAll();
  const std::vector<int16_t> fading = Render(mixer, 50 * kMs);
  EXPECT_GT(Peak(fading, 0, kMs), 1000);
  EXPECT_EQ(Peak(fading, 11 * kMs, fading.size()), 0);
  EXPECT_EQ(mixer.playing(), 0);
  mixer.Play({Cue::Shot});
  const Sound& shot = SoundOf(Cue::Shot);
  EXPECT_EQ(Render(mixer, shot.length), Alone(shot, shot.length));
}

TEST(Sound, TheMarchWalksItsFourNotesAndEachStageStartsItAgain) {
  std::vector<std::vector<int16_t>> notes;
  for (int k = 0; k < kMarchNotes; ++k) {
    const Sound& note = SoundOf(Cue::March, k);
    notes.push_back(Alone(note, note.length));
  }
  // Four different notes, each lower than the one before.
  for (size_t k = 1; k < notes.size(); ++k) {
    EXPECT_LT(CrossingsPerMs(notes[k]), CrossingsPerMs(notes[k - 1])) << "note " << k;
  }
  Mixer mixer;
  auto step = [&](CueSet cues) {
    mixer.Play(cues);
    const std::vector<int16_t> out = Render(mixer, notes[0].size());
    // What else a stage's cue plays sounds on beside the note: hear the note alone.
    Render(mixer, 2000 * kMs);
    return out;
  };
  for (size_t k : {0u, 1u, 2u, 3u, 0u, 1u}) {
    EXPECT_EQ(step({Cue::March}), notes[k]) << "step to note " << k;
  }
  Mixer with_stage;
  with_stage.Play({Cue::Stage});
  const std::vector<int16_t> stage = Render(with_stage, notes[0].size());
  std::vector<int16_t> expected(notes[0].size());
  for (size_t i = 0; i < expected.size(); ++i) {
    expected[i] = static_cast<int16_t>(stage[i] + notes[0][i]);
    ASSERT_LE(std::abs(stage[i] + notes[0][i]), 24576) << "the two should add up unbent";
  }
  EXPECT_EQ(step({Cue::Stage, Cue::March}), expected) << "a stage starts the march again";
  EXPECT_EQ(step({Cue::March}), notes[1]);
}

}  // namespace
}  // namespace vorlimba::sound
