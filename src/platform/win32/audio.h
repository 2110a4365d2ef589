// The Windows window's sound: the platform's sound output played through the waveOut device,
// 48 kHz mono, a buffer at a time, refilled by a thread of its own.
#pragma once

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

#include "platform/sound/mixer.h"
#include "platform/sound/output.h"

namespace vorlimba::win32 {

// Opens the default device, playing silence. On failure returns null and says why, on one
// line, in `error`.
std::unique_ptr<sound::Output> OpenWin32Audio(std::string& error);

// The default waveOut device, with two buffers: one plays while the other is mixed.
class Win32Audio final : public sound::Device {
 public:
  static constexpr size_t kBuffers = 2;

  Win32Audio() = default;
  ~Win32Audio() override;

  Win32Audio(const Win32Audio&) = delete;
  Win32Audio& operator=(const Win32Audio&) = delete;

  bool Open(sound::Mixer& mixer, std::string& error) override;
  void Close() override;
  void Lock() override { mixing_.lock(); }
  void Unlock() override { mixing_.unlock(); }
  uint64_t NowMs() override { return GetTickCount64(); }
  void Wait(uint32_t ms) override { ::Sleep(ms); }

 private:
  // The thread: each buffer the device has played is mixed anew and sent back to it.
  void Refill();
  void Send(WAVEHDR& header, std::vector<int16_t>& samples);

  HWAVEOUT device_ = nullptr;
  HANDLE played_ = nullptr;  // set by the device as it finishes a buffer
  std::array<std::vector<int16_t>, kBuffers> samples_;
  std::array<WAVEHDR, kBuffers> headers_{};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> write_failed_{false};  // a write to the device failed, and was said
  std::mutex mixing_;                      // the thread mixes from the mixer while it holds this
  sound::Mixer* mixer_ = nullptr;          // while open
};

}  // namespace vorlimba::win32
