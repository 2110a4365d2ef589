#include "platform/sound/mixer.h"

#include <algorithm>
#include <cassert>

#include "platform/sound/step_table.h"

namespace vorlimba::sound {

namespace {

constexpr uint64_t kOne32 = uint64_t{1} << 32;
// A change of volume, or muting, takes this long from full to silent.
constexpr uint32_t kGainFade = kSampleRate / 100;
constexpr uint32_t kGainStep = 65536 / kGainFade + 1;
constexpr size_t kBlock = 256;

// The phase step of a pitch in thousandths of a hertz, in 65536ths of a step: the phase makes
// a whole cycle in 2^32.
int64_t PhaseStep(uint32_t millihertz) {
  return static_cast<int64_t>((uint64_t{millihertz} << 32) / (uint64_t{kSampleRate} * 1000)) << 16;
}

// A ramp from 65536 down to 0 over `length` samples, as a multiplier of the samples still
// to come: remaining * step >> 16.
uint64_t RampStep(uint32_t length) {
  return length == 0 ? kOne32 : kOne32 / length;
}

int32_t Ramp(uint32_t remaining, uint64_t step) {
  return static_cast<int32_t>(std::min<uint64_t>((remaining * step) >> 16, 65536));
}

}  // namespace

int16_t SoftLimit(int64_t sample) {
  constexpr int64_t kKnee = 24576;
  constexpr int64_t kRoom = 32767 - kKnee;
  const int64_t size = sample < 0 ? -sample : sample;
  if (size <= kKnee) return static_cast<int16_t>(sample);
  // Past the knee the excess e becomes room * e / (e + room): as steep as the straight line
  // at the knee, then ever flatter, short of full scale however loud.
  const int64_t excess = size - kKnee;
  const int64_t bent = kKnee + kRoom * excess / (excess + kRoom);
  return static_cast<int16_t>(sample < 0 ? -bent : bent);
}

void Mixer::Play(CueSet cues) {
  sounds_.ForEach(cues, [this](Cue, const Sound& sound) { Start(sound); });
}

void Mixer::Follow(CueSet cues) {
  sounds_.ForEach(cues, [](Cue, const Sound&) {});
}

void Mixer::Start(const Sound& sound) {
  assert(sound.tones.size() <= kMaxTones);
  // A sound started while the others fade out after StopAll waits for their end: the voices
  // free at once, and the new one starts from the fade's silence.
  if (stopping_) {
    for (Voice& voice : voices_)
      voice = Voice{};
    stopping_ = false;
  }
  Voice* voice = nullptr;
  for (Voice& candidate : voices_) {
    if (candidate.sound == nullptr) {
      voice = &candidate;
      break;
    }
    if (voice == nullptr || candidate.started < voice->started) voice = &candidate;
  }
  *voice = Voice{};
  voice->sound = &sound;
  voice->started = ++started_;
}

int Mixer::playing() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound; }));
}

void Mixer::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  // With nothing sounding there is nothing to fade.
  if (playing() == 0) gain_ = TargetGain();
}

void Mixer::SetMuted(bool muted) {
  muted_ = muted;
  if (playing() == 0) gain_ = TargetGain();
}

void Mixer::StopAll() {
  stopping_ = playing() > 0;
}

uint32_t Mixer::TargetGain() const {
  // Loudness follows the square of the setting, so the steps of the setting sound even.
  if (muted_ || stopping_) return 0;
  return static_cast<uint32_t>(volume_ * volume_) * 65536u / 10000u;
}

void Mixer::Render(std::span<int16_t> out) {
  std::array<int32_t, kBlock> mix;
  while (!out.empty()) {
    const uint32_t target = TargetGain();
    const size_t n = std::min(out.size(), kBlock);
    std::fill_n(mix.begin(), n, 0);
    for (Voice& voice : voices_) {
      if (voice.sound != nullptr) RenderVoice(voice, std::span(mix.data(), n));
    }
    for (size_t i = 0; i < n; ++i) {
      if (gain_ < target) gain_ = std::min(gain_ + kGainStep, target);
      if (gain_ > target) gain_ = gain_ > target + kGainStep ? gain_ - kGainStep : target;
      const int64_t sample = (int64_t{mix[i]} * gain_) >> 16;
      out[i] = SoftLimit(sample);
    }
    out = out.subspan(n);
    if (stopping_ && gain_ == 0) {
      for (Voice& voice : voices_)
        voice = Voice{};
      stopping_ = false;
      gain_ = TargetGain();
    }
  }
}

namespace {
// How far a square or noise wave swings, from its low level to its high one.
constexpr int32_t kSwing = 2 * 32767;
}  // namespace

void Mixer::AddStep(ToneState& state, uint32_t since, uint32_t step, int32_t jump) {
  // How long ago the jump came, in 65536ths of a sample, picks two neighbouring rows of the
  // table and how far between them it lies.
  const uint32_t fraction = since == 0 ? 0 : static_cast<uint32_t>((uint64_t{since} << 16) / step);
  const auto& before = kStepTable[fraction >> 10];
  const auto& after = kStepTable[(fraction >> 10) + 1];
  const int32_t between = static_cast<int32_t>(fraction & 1023);
  // The wave has jumped already; what the table's step has not yet reached is taken back.
  for (int k = 0; k < kStepWidth; ++k) {
    const size_t i = static_cast<size_t>(k);
    const int32_t reached = before[i] + (((after[i] - before[i]) * between) >> 10);
    state.steps[(state.at + i) % kStepWidth] +=
        static_cast<int32_t>((int64_t{jump} * (reached - 32768)) >> 15);
  }
}

void Mixer::AddCorner(ToneState& state, uint32_t since, uint32_t step, int sign) {
  const uint32_t fraction = since == 0 ? 0 : static_cast<uint32_t>((uint64_t{since} << 16) / step);
  const auto& before = kRampTable[fraction >> 10];
  const auto& after = kRampTable[(fraction >> 10) + 1];
  const int32_t between = static_cast<int32_t>(fraction & 1023);
  // The slope changes by twice the triangle's: 65536 * 2 a cycle, step / 2^32 of a cycle a
  // sample, so step / 2^14 a sample; the table is in 2^20ths of a slope of one.
  for (int k = 0; k < kStepWidth; ++k) {
    const size_t i = static_cast<size_t>(k);
    const int64_t reached = before[i] + (((after[i] - before[i]) * between) >> 10);
    const int64_t bend = (int64_t{step} * reached) >> 34;
    state.steps[(state.at + i) % kStepWidth] += static_cast<int32_t>(sign * bend);
  }
}

int32_t Mixer::TakeSteps(ToneState& state) {
  const int32_t taken = state.steps[state.at];
  state.steps[state.at] = 0;
  state.at = (state.at + 1) % kStepWidth;
  return taken;
}

void Mixer::RenderVoice(Voice& voice, std::span<int32_t> mix) {
  const Sound& sound = *voice.sound;
  const uint32_t begin = voice.position;
  const uint32_t end = begin + static_cast<uint32_t>(mix.size());
  for (size_t k = 0; k < sound.tones.size(); ++k) {
    const Tone& tone = sound.tones[k];
    ToneState& state = voice.tones[k];
    const uint32_t tone_end = tone.start + tone.length;
    if (tone_end <= begin || tone.start >= end) continue;
    const uint32_t first = std::max(begin, tone.start);
    const uint32_t last = std::min(end, tone_end);
    if (first == tone.start) {
      state = ToneState{};
      state.pitch_step = PhaseStep(tone.from);
      state.pitch_slide = (PhaseStep(tone.to) - state.pitch_step) / tone.length;
    }
    const uint64_t fall_step = RampStep(tone.length);
    const uint32_t release = tone.length / 4;
    const uint64_t release_step = RampStep(release);
    const uint64_t attack_step = RampStep(tone.attack);
    for (uint32_t p = first; p < last; ++p) {
      const uint32_t local = p - tone.start;
      const uint32_t remaining = tone.length - local;
      int32_t wave = 0;
      const uint32_t step = static_cast<uint32_t>(state.pitch_step >> 16);
      switch (tone.wave) {
        case Wave::Square: {
          // The two levels of a pulse balance over its cycle, as a speaker's coupling would
          // make them: a narrow pulse that swung about zero would carry a constant offset,
          // which the envelope's quick start would turn into a click and its fall into a thump.
          const int32_t high = kSwing * (256 - int32_t{tone.duty}) / 256;
          wave = (state.phase >> 24) < tone.duty ? high : high - kSwing;
          // Each jump since the sample before is smoothed (see AddStep), from silence to the
          // first level at the start too.
          const uint32_t moved = state.last_step;
          if (local == 0) {
            AddStep(state, 0, 0, wave);
          } else {
            if (state.phase < moved) AddStep(state, state.phase, moved, kSwing);
            const uint32_t since_fall = state.phase - (uint32_t{tone.duty} << 24);
            if (since_fall < moved) AddStep(state, since_fall, moved, -kSwing);
          }
          wave += TakeSteps(state);
          break;
        }
        case Wave::Triangle: {
          // The triangle is heard as the squares are, half the step's width late: from the
          // phase of that many samples ago, its corners since the sample before smoothed
          // (see AddCorner), from the bottom of its swing at the start.
          uint32_t& delayed = state.phases[state.at % state.phases.size()];
          if (local >= kStepWidth / 2) {
            const int32_t at = static_cast<int32_t>(delayed >> 16);
            wave = at < 32768 ? 2 * at - 32768 : 98303 - 2 * at;
          }
          delayed = state.phase;
          const uint32_t moved = state.last_step;
          if (moved != 0) {
            if (state.phase < moved) AddCorner(state, state.phase, moved, 1);
            const uint32_t since_top = state.phase - (uint32_t{1} << 31);
            if (since_top < moved) AddCorner(state, since_top, moved, -1);
          }
          wave += TakeSteps(state);
          break;
        }
        case Wave::Noise: {
          // A 15-bit shift register, clocked once each time the phase comes round; its jumps
          // are smoothed as a square's are.
          const int32_t was = local == 0 ? 0 : (state.lfsr & 1u) != 0 ? 32767 : -32767;
          const uint32_t moved = state.last_step;
          if (moved != 0 && state.phase < moved) {
            const uint16_t bit = (state.lfsr ^ (state.lfsr >> 1)) & 1u;
            state.lfsr = static_cast<uint16_t>((state.lfsr >> 1) | (bit << 14));
          }
          wave = (state.lfsr & 1u) != 0 ? 32767 : -32767;
          if (wave != was) AddStep(state, state.phase, moved, wave - was);
          wave += TakeSteps(state);
          break;
        }
      }
      state.phase += step;
      state.last_step = step;
      state.pitch_step += state.pitch_slide;
      if (tone.smooth != 0) {
        state.smoothed += (wave - state.smoothed) >> tone.smooth;
        wave = state.smoothed;
      }

      int64_t envelope = 65536;
      switch (tone.fall) {
        case Fall::Held:
          envelope = remaining < release ? Ramp(remaining, release_step) : 65536;
          break;
        case Fall::Linear:
          envelope = Ramp(remaining, fall_step);
          break;
        case Fall::Squared: {
          const int64_t lin = Ramp(remaining, fall_step);
          envelope = (lin * lin) >> 16;
          break;
        }
        case Fall::Cubed: {
          const int64_t lin = Ramp(remaining, fall_step);
          envelope = (((lin * lin) >> 16) * lin) >> 16;
          break;
        }
      }
      // Every wave is heard half a step's width late: its attack starts then.
      const uint32_t late = kStepWidth / 2;
      if (local < late + tone.attack) {
        envelope = local < late
                       ? 0
                       : (envelope * (65536 - Ramp(late + tone.attack - local, attack_step))) >> 16;
      }
      mix[p - begin] +=
          static_cast<int32_t>((((int64_t{wave} * tone.level) >> 15) * envelope) >> 16);
    }
  }
  voice.position = end;
  if (voice.position >= sound.length) voice.sound = nullptr;
}

}  // namespace vorlimba::sound
