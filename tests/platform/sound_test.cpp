// The sounds and their mixer: every sound starts and ends in silence, the sounds differ, the
// mix saturates instead of wrapping, voices are taken back when all are busy, the volume and
// muting act (fading rather than clicking), and the march walks its four notes.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(Sound, ManyLoudSoundsSaturateInsteadOfWrapping) {
  const Sound& rumble = SoundOf(Cue::BossDown);
  const std::vector<int16_t> one = Alone(rumble, rumble.length);
  Mixer mixer;
  for (int i = 0; i < kVoices; ++i)
    mixer.Start(rumble);
  const std::vector<int16_t> all = Render(mixer, rumble.length);
  int clipped = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    const int expected = std::clamp(kVoices * int{one[i]}, -32768, 32767);
    ASSERT_EQ(all[i], expected) << "sample " << i;
    clipped += expected != kVoices * one[i];
  }
  EXPECT_GT(clipped, 0) << "the case should reach the limits";
}

TEST(Sound, ABusyMixerTakesTheOldestVoice) {
  const Sound& laser = SoundOf(Cue::Laser);
  Mixer mixer;
  mixer.Start(SoundOf(Cue::Shot));
  for (int i = 0; i < kVoices; ++i)
    mixer.Start(laser);
  EXPECT_EQ(mixer.playing(), kVoices);
  // Only the lasers are heard: the shot, started first, gave up its voice.
  const std::vector<int16_t> one = Alone(laser, 200 * kMs);
  const std::vector<int16_t> all = Render(mixer, 200 * kMs);
  for (size_t i = 0; i < one.size(); ++i)
    ASSERT_EQ(all[i], std::clamp(kVoices * int{one[i]}, -32768, 32767)) << "sample " << i;
  EXPECT_EQ(mixer.started(), uint64_t{kVoices + 1});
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
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<int16_t>(std::clamp(int{stage[i]} + notes[0][i], -32768, 32767));
  EXPECT_EQ(step({Cue::Stage, Cue::March}), expected) << "a stage starts the march again";
  EXPECT_EQ(step({Cue::March}), notes[1]);
}

}  // namespace
}  // namespace vorlimba::sound
