#include "platform/sound/mixer.h"

#include <algorithm>
#include <cassert>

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

void Mixer::Play(CueSet cues) {
  sounds_.ForEach(cues, [this](Cue, const Sound& sound) { Start(sound); });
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
      out[i] = static_cast<int16_t>(std::clamp<int64_t>(sample, -32768, 32767));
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
          break;
        }
        case Wave::Triangle: {
          const int32_t at = static_cast<int32_t>(state.phase >> 16);
          wave = at < 32768 ? 2 * at - 32768 : 98303 - 2 * at;
          break;
        }
        case Wave::Noise:
          // A 15-bit shift register, clocked once each time the phase comes round.
          if (state.phase + step < state.phase) {
            const uint16_t bit = (state.lfsr ^ (state.lfsr >> 1)) & 1u;
            state.lfsr = static_cast<uint16_t>((state.lfsr >> 1) | (bit << 14));
          }
          wave = (state.lfsr & 1u) != 0 ? 32767 : -32767;
          break;
      }
      state.phase += step;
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
      if (local < tone.attack)
        envelope = (envelope * (65536 - Ramp(tone.attack - local, attack_step))) >> 16;
      mix[p - begin] +=
          static_cast<int32_t>((((int64_t{wave} * tone.level) >> 15) * envelope) >> 16);
    }
  }
  voice.position = end;
  if (voice.position >= sound.length) voice.sound = nullptr;
}

}  // namespace vorlimba::sound
