#include "platform/sdl/audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace vorlimba {

namespace {

#if defined(__linux__)
extern "C" {
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
static void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}
}

// ALSA, when SDL plays through it, tells its troubles on standard error itself: on a machine
// without a sound card, eight lines of its configuration's workings before SDL's reason,
// which the program tells the player in one line of its own. So while SDL opens the device,
// ALSA's messages are kept quiet; afterwards ALSA tells what it tells as before.
class QuietAlsa {
 public:
  QuietAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
    // The library SDL has loaded; this never loads it.
    library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (library_ == nullptr) return;
    set_ =
        reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(library_, "snd_lib_error_set_handler"));
    if (set_ != nullptr) set_(IgnoreAlsa);
  }
  ~QuietAlsa() {
    if (set_ != nullptr) set_(nullptr);  // ALSA's own handler again
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_ = nullptr;
  int (*set_)(AlsaErrorHandler) = nullptr;
};
#else
struct QuietAlsa {};
#endif

}  // namespace

std::unique_ptr<sound::Output> OpenSdlAudio(std::string& error) {
  std::unique_ptr<SdlAudio> device = SdlAudio::Create(error);
  if (!device) return nullptr;
  std::unique_ptr<sound::Output> output = sound::Output::Open(std::move(device), error);
  if (output) {
    output->SetTeller(
        [](const std::string& line) { std::fprintf(stderr, "vorlimba: %s\n", line.c_str()); });
  }
  return output;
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
  want.userdata = &mixer;
  // SDL converts to whatever the device takes, so the mixer always makes 48 kHz mono.
  {
    const QuietAlsa quiet;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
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
