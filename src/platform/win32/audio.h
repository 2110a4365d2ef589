// The Windows window's sound: the platform's mixer played through the waveOut device, 48 kHz
// mono, a few milliseconds of it at a time, refilled by a thread of its own.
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
  // Each of the device's buffers, in samples: about 11 ms, so a sound starts with its frame.
  static constexpr uint32_t kBufferSamples = 512;
  static constexpr size_t kBuffers = 3;

  // Opens the default device, playing silence. On failure returns null and says why, on one
  // line, in `error`.
  static std::unique_ptr<Win32Audio> Open(std::string& error);
  ~Win32Audio();

  Win32Audio(const Win32Audio&) = delete;
  Win32Audio& operator=(const Win32Audio&) = delete;

  // Starts the sounds of a pass's cues now.
  void Play(CueSet cues);
  void SetVolume(int percent);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // A paused game makes no sound: what plays fades out.
  void Hold();

 private:
  Win32Audio() = default;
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
};

}  // namespace vorlimba::win32
