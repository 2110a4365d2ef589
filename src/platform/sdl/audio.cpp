#include "platform/sdl/audio.h"

#include <SDL.h>

#include <array>
#include <span>

namespace vorlimba {

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  if (!audio->OpenDevice(error)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return audio;
}

SdlAudio::~SdlAudio() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
    CloseDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudio::OpenDevice(std::string& error) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sound::kSampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = Fill;
  want.userdata = this;
  // SDL converts to whatever the device takes, so the mixer always makes 48 kHz mono.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  quiet_since_ = SDL_GetTicks64();
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::CloseDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  static_cast<SdlAudio*>(self)->mixer_.Render(
      std::span(samples, static_cast<size_t>(bytes) / sizeof(int16_t)));
}

void SdlAudio::Play(CueSet cues) {
  if (device_ == 0 && !reopen_failed_) {
    std::string error;
    reopen_failed_ = !OpenDevice(error);
  }
  if (device_ == 0) return;
  Locked([&] { mixer_.Play(cues); });
  quiet_since_ = SDL_GetTicks64();
}

void SdlAudio::Tick() {
  if (device_ == 0) return;
  bool playing = false;
  Locked([&] { playing = mixer_.playing() > 0; });
  const uint64_t now = SDL_GetTicks64();
  if (playing) {
    quiet_since_ = now;
  } else if (now - quiet_since_ >= kCloseAfterMs) {
    CloseDevice();
  }
}

void SdlAudio::SetVolume(int percent) {
  Locked([&] { mixer_.SetVolume(percent); });
}

void SdlAudio::SetMuted(bool muted) {
  muted_ = muted;
  Locked([&] { mixer_.SetMuted(muted); });
}

void SdlAudio::Hold() {
  if (device_ == 0) return;
  Locked([&] { mixer_.StopAll(); });
  // The fade, and the buffers already on their way to the speakers, play out before the
  // device goes: two buffers' time.
  SDL_Delay(2 * kBufferSamples * 1000 / sound::kSampleRate + 1);
  CloseDevice();
  // Whatever the fade left is silence; it must not start again with the next sound.
  mixer_.StopAll();
  std::array<int16_t, 1024> rest;
  while (mixer_.playing() > 0)
    mixer_.Render(rest);
}

}  // namespace vorlimba
