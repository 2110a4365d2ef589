/*
 * Lets SDL's audio device play what a sound::Mixer renders. OpenSdlAudio starts SDL's audio, then
 * hands the device over to sound::Output. Once Open has succeeded, SDL pulls the sound by calling
 * Fill on its own thread, so code that changes the mixer meanwhile must do so between Lock and
 * Unlock.
 */
#include "platform/sdl/audio.h"

#include <SDL.h>

#include <span>
#include <utility>

namespace vorlimba {

std::unique_ptr<sound::Output> OpenSdlAudio(std::string& error) {
  std::unique_ptr<SdlAudio> device = SdlAudio::Create(error);
  if (!device) return nullptr;
  return sound::Output::Open(std::move(device), error);
}

std::unique_ptr<SdlAudio> SdlAudio::Create(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
  Close();
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open(sound::Mixer& mixer, std::string& error) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sound::kSampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = sound::kBufferSamples;
  want.callback = Fill;
  // SDL keeps this bare pointer for Fill, so the mixer must outlive the open device.
  want.userdata = &mixer;
  // SDL converts to whatever the device takes, so the mixer always makes 48 kHz mono.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  // SDL opens a device paused; Fill brings no sound until this call.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  // Once SDL has quit (the window gone first), the device went with it.
  if (device_ != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(device_);
  // Makes a second Close do nothing, as when the destructor follows an earlier one.
  device_ = 0;
}

void SdlAudio::Lock() {
  SDL_LockAudioDevice(device_);
}

void SdlAudio::Unlock() {
  SDL_UnlockAudioDevice(device_);
}

uint64_t SdlAudio::NowMs() {
  return SDL_GetTicks64();
}

void SdlAudio::Wait(uint32_t ms) {
  SDL_Delay(ms);
}

// SDL counts in bytes: 1024 of them are 512 mono samples.
void SdlAudio::Fill(void* mixer, Uint8* stream, int bytes) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  static_cast<sound::Mixer*>(mixer)->Render(
      std::span(samples, static_cast<size_t>(bytes) / sizeof(int16_t)));
}

}  // namespace vorlimba
