// The Windows window's sound: the platform's mixer played through the waveOut device, 48 kHz
// mono, a buffer at a time, refilled by a thread of its own.
//
// That thread wakes for every buffer, sound or silence, so the device is open only while
// there is something to hear: it closes once everything has been silent for a while, and
// when a pause holds the game (which then costs no processor time at all), and opens again
// with the next sound.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"

namespace vorlimba::win32 {

class Win32Audio {
 public:
  // Each of the device's buffers, in samples: about 21 ms, so a sound starts within half a
  // frame of its frame.
  static constexpr uint32_t kBufferSamples = 1024;
  static constexpr size_t kBuffers = 2;
  // How long all must be silent before the device closes.
  static constexpr uint32_t kCloseAfterMs = 2000;

  // Opens the default device, playing silence. On failure returns null and says why, on one
  // line, in `error`.
  static std::unique_ptr<Win32Audio> Open(std::string& error);
  ~Win32Audio();

  Win32Audio(const Win32Audio&) = delete;
  Win32Audio& operator=(const Win32Audio&) = delete;

  // Starts the sounds of a pass's cues now, opening the device again if it was closed.
  void Play(CueSet cues);
  // Called once a pass: closes the device once all has been silent for kCloseAfterMs.
  void Tick();
  void SetVolume(int percent);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // A paused game makes no sound: what plays fades out, and the device closes.
  void Hold();

 private:
  Win32Audio() = default;
  bool OpenDevice(std::string& error);
  void CloseDevice();
  // The thread: each buffer the device has played is mixed anew and sent back to it.
  void Refill();
  void Send(WAVEHDR& header, std::vector<int16_t>& samples);

  HWAVEOUT device_ = nullptr;
  HANDLE played_ = nullptr;  // set by the device as it finishes a buffer
  std::array<std::vector<int16_t>, kBuffers> samples_;
  std::array<WAVEHDR, kBuffers> headers_{};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mixing_;  // the thread mixes from the mixer while it holds this
  sound::Mixer mixer_;
  bool muted_ = false;
  bool reopen_failed_ = false;  // the device went away: the game plays on silent
  uint64_t quiet_since_ = 0;    // GetTickCount64() when the mixer was last heard playing
};

}  // namespace vorlimba::win32
