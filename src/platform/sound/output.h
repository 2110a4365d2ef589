// The sound's way out of the machine, whichever device plays it: the mixer, played a buffer
// at a time by a device's thread of its own.
//
// That thread wakes for every buffer, sound or silence, so the device is open only while
// there is something to hear: it closes once everything has been silent for a while, when a
// pause holds the game (which then costs no processor time at all), and while the sound is
// muted or at volume 0; it opens again with the next sound that can be heard. The player's
// volume and muting belong to the mixer, so they outlast the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"

namespace vorlimba::sound {

// Each of a device's buffers, in samples: about 21 ms, so a sound starts within half a frame
// of its frame; the device's thread wakes once a buffer, some 47 times a second.
inline constexpr uint32_t kBufferSamples = 1024;

// What a backend's sound device does: the rest is Output's.
class Device {
 public:
  virtual ~Device() = default;
  // Opens the device, which from then on plays what `mixer` makes, 48 kHz mono, from a thread
  // of its own, mixing only outside Lock and Unlock. On failure returns false, closed, and
  // says why, on one line, in `error`.
  virtual bool Open(Mixer& mixer, std::string& error) = 0;
  // Stops the playing and its thread; afterwards the mixer is the caller's alone.
  virtual void Close() = 0;
  // Keep the device's thread out of the mixer between them; called only while open.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The device's clock, in milliseconds, and a wait of the calling thread.
  virtual uint64_t NowMs() = 0;
  virtual void Wait(uint32_t ms) = 0;
};

class Output {
 public:
  // How long all must be silent before the device closes.
  static constexpr uint32_t kCloseAfterMs = 2000;
  // How long a fade takes to be heard out: the mixer's fade and the two buffers already on
  // their way to the speakers.
  static constexpr uint32_t kFadeMs = 2 * kBufferSamples * 1000 / kSampleRate + 1;

  // Opens `device`, playing silence. On failure returns null and says why, on one line, in
  // `error`.
  static std::unique_ptr<Output> Open(std::unique_ptr<Device> device, std::string& error);
  ~Output();

  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Starts the sounds of a pass's cues now, opening the device again if it was closed; muted
  // or at volume 0, only follows them (the march keeps its place). A device that cannot be
  // opened again has gone away: the game plays on silent, after one line to `tell`.
  void Play(CueSet cues);
  // Called once a pass: closes the device once all has been silent for kCloseAfterMs, or
  // once what played has faded out after a mute or a volume of 0.
  void Tick();
  // Muting, or a volume of 0, fades out what plays and then closes the device; with nothing
  // playing it closes at once.
  void SetVolume(int percent);
  void SetMuted(bool muted);
  // Where a device that fails to open again is told, as one line without its end.
  void SetTeller(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  bool open() const { return open_; }
  bool muted() const { return muted_; }
  // A paused game makes no sound: what plays fades out, and the device closes.
  void Hold();

 private:
  explicit Output(std::unique_ptr<Device> device) : device_(std::move(device)) {}
  bool OpenDevice(std::string& error);
  void CloseDevice();
  bool Audible() const { return !muted_ && volume_ > 0; }
  // After a mute or a volume of 0: closes the device at once when nothing plays, else once
  // the fade has had its time (from Tick).
  void Quieten();
  // Closes the device and forgets what the fade left.
  void CloseAndForget();
  // Runs `f` on the mixer out of the device thread's way.
  template <typename F>
  void Locked(F&& f) {
    if (open_) device_->Lock();
    f();
    if (open_) device_->Unlock();
  }

  std::unique_ptr<Device> device_;
  bool open_ = false;
  bool reopen_failed_ = false;
  uint64_t quiet_since_ = 0;  // when the mixer was last heard playing, on the device's clock
  // The device's thread mixes from it while the device is unlocked; with the device closed
  // it is the main thread's alone.
  Mixer mixer_;
  bool muted_ = false;
  int volume_ = 100;
  bool quietening_ = false;    // muted or at 0 with the device open: fading, then closing
  uint64_t quietened_at_ = 0;  // when, on the device's clock
  std::function<void(const std::string&)> tell_;
};

}  // namespace vorlimba::sound
