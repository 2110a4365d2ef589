// The window's sound: the platform's mixer played through SDL's audio device, 48 kHz mono,
// a few milliseconds of it at a time.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"

namespace vorlimba {

class SdlAudio {
 public:
  // The device's buffer, in samples: about 11 ms, so a sound starts with its frame.
  static constexpr uint16_t kBufferSamples = 512;

  // Starts SDL's audio and opens the default device, playing silence. On failure returns null
  // and says why, on one line, in `error`.
  static std::unique_ptr<SdlAudio> Open(std::string& error);
  ~SdlAudio();

  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts the sounds of a pass's cues now.
  void Play(CueSet cues);
  void SetVolume(int percent);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // A paused game makes no sound: what plays fades out.
  void Hold();

 private:
  SdlAudio() = default;
  static void Fill(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  sound::Mixer mixer_;  // the device's thread mixes from it while the device is unlocked
  bool muted_ = false;
};

}  // namespace vorlimba
