#include "platform/sdl/audio.h"

#include <SDL.h>

#include <span>

namespace vorlimba {

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sound::kSampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = Fill;
  want.userdata = audio.get();
  // SDL converts to whatever the device takes, so the mixer always makes 48 kHz mono.
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (audio->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  static_cast<SdlAudio*>(self)->mixer_.Render(
      std::span(samples, static_cast<size_t>(bytes) / sizeof(int16_t)));
}

void SdlAudio::Play(CueSet cues) {
  SDL_LockAudioDevice(device_);
  mixer_.Play(cues);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetVolume(int percent) {
  SDL_LockAudioDevice(device_);
  mixer_.SetVolume(percent);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetMuted(bool muted) {
  muted_ = muted;
  SDL_LockAudioDevice(device_);
  mixer_.SetMuted(muted);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Hold() {
  SDL_LockAudioDevice(device_);
  mixer_.StopAll();
  SDL_UnlockAudioDevice(device_);
}

}  // namespace vorlimba
