// The window's sound: the platform's mixer played through SDL's audio device, 48 kHz mono,
// a buffer at a time.
//
// The device's thread wakes for every buffer, sound or silence, so the device is open only
// while there is something to hear: it closes once everything has been silent for a while,
// and when a pause holds the game (which then costs no processor time at all), and opens
// again with the next sound.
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
  // The device's buffer, in samples: about 21 ms, so a sound starts within half a frame of
  // its frame; the device's thread wakes once a buffer, some 47 times a second.
  static constexpr uint16_t kBufferSamples = 1024;
  // How long all must be silent before the device closes.
  static constexpr uint32_t kCloseAfterMs = 2000;

  // Starts SDL's audio and opens the default device, playing silence. On failure returns null
  // and says why, on one line, in `error`.
  static std::unique_ptr<SdlAudio> Open(std::string& error);
  ~SdlAudio();

  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts the sounds of a pass's cues now.
  void Play(CueSet cues);
  // Called once a pass: closes the device once all has been silent for kCloseAfterMs.
  void Tick();
  void SetVolume(int percent);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // A paused game makes no sound: what plays fades out, and the device closes.
  void Hold();

 private:
  SdlAudio() = default;
  bool OpenDevice(std::string& error);
  void CloseDevice();
  static void Fill(void* self, Uint8* stream, int bytes);
  // Runs `f` on the mixer out of the device thread's way.
  template <typename F>
  void Locked(F&& f) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
    f();
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }

  SDL_AudioDeviceID device_ = 0;  // 0: closed
  bool reopen_failed_ = false;    // the device went away: the game plays on silent
  uint64_t quiet_since_ = 0;      // SDL_GetTicks64() when the mixer was last heard playing
  // The device's thread mixes from it while the device is unlocked; with the device closed
  // it is the main thread's alone.
  sound::Mixer mixer_;
  bool muted_ = false;
};

}  // namespace vorlimba
