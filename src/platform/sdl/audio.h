// The window's sound: the platform's sound output played through SDL's audio device, 48 kHz
// mono, a buffer at a time.
#pragma once

#include <SDL_audio.h>

#include <memory>
#include <string>

#include "platform/sound/mixer.h"
#include "platform/sound/output.h"

namespace vorlimba {

// Starts SDL's audio and opens the default device, playing silence. On failure returns null
// and says why, on one line, in `error`.
std::unique_ptr<sound::Output> OpenSdlAudio(std::string& error);

// SDL's default audio device; SDL's audio stays started while it lives.
class SdlAudio final : public sound::Device {
 public:
  // Starts SDL's audio; on failure returns null and says why in `error`.
  static std::unique_ptr<SdlAudio> Create(std::string& error);
  ~SdlAudio() override;

  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Open(sound::Mixer& mixer, std::string& error) override;
  void Close() override;
  void Lock() override;
  void Unlock() override;
  uint64_t NowMs() override;
  void Wait(uint32_t ms) override;

 private:
  SdlAudio() = default;
  static void Fill(void* mixer, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;  // 0: closed
};

}  // namespace vorlimba
