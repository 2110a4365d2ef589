/*
 * Opens and closes one sound device around a mixer that outlives each opening. Play reopens the
 * device and stamps the time; Tick measures silence from that stamp, or a fade from its own, and
 * closes the device when either has lasted long enough. While the device is open, the mixer is
 * reached under its lock.
 */
#include "platform/sound/output.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorlimba::sound {

std::unique_ptr<Output> Output::Open(std::unique_ptr<Device> device, std::string& error) {
  std::unique_ptr<Output> output(new Output(std::move(device)));
  if (!output->OpenDevice(error)) return nullptr;
  return output;
}

Output::~Output() {
  CloseDevice();
}

bool Output::OpenDevice(std::string& error) {
  open_ = device_->Open(mixer_, error);
  // Silence counts from the opening; an older stamp could make the next Tick close the device at
  // once.
  if (open_) quiet_since_ = device_->NowMs();
  return open_;
}

void Output::CloseDevice() {
  if (!open_) return;
  device_->Close();
  open_ = false;
  quietening_ = false;
}

void Output::Play(CueSet cues) {
  if (!Audible()) {
    Locked([&] { mixer_.Follow(cues); });
    return;
  }
  if (!open_ && !reopen_failed_) {
    std::string error;
    // A failure sticks: later cues skip the attempt, so the teller hears of it once.
    reopen_failed_ = !OpenDevice(error);
    if (reopen_failed_ && tell_) {
      std::replace(error.begin(), error.end(), '\n', ' ');
      tell_("the sound device is gone, playing on silent: " + error);
    }
  }
  if (!open_) {
    mixer_.Follow(cues);
    return;
  }
  Locked([&] { mixer_.Play(cues); });
  quiet_since_ = device_->NowMs();
}

void Output::Tick() {
  if (!open_) return;
  const uint64_t now = device_->NowMs();
  if (quietening_) {
    // kFadeMs is 2 * 1024 * 1000 / 48000 + 1 = 43, so a fade begun at 1000 closes at the first
    // Tick from 1043 on.
    if (now - quietened_at_ >= kFadeMs) CloseAndForget();
    return;
  }
  bool playing = false;
  Locked([&] { playing = mixer_.playing() > 0; });
  if (playing) {
    quiet_since_ = now;
  } else if (now - quiet_since_ >= kCloseAfterMs) {
    CloseDevice();
  }
}

void Output::SetVolume(int percent) {
  volume_ = percent;
  Locked([&] { mixer_.SetVolume(percent); });
  Quieten();
}

void Output::SetMuted(bool muted) {
  muted_ = muted;
  Locked([&] { mixer_.SetMuted(muted); });
  Quieten();
}

void Output::Quieten() {
  if (Audible()) {
    quietening_ = false;
    return;
  }
  // A second mute during a fade keeps the first start time, so it cannot postpone the close.
  if (!open_ || quietening_) return;
  bool playing = false;
  Locked([&] { playing = mixer_.playing() > 0; });
  if (!playing) {
    CloseDevice();
    return;
  }
  quietening_ = true;
  quietened_at_ = device_->NowMs();
}

void Output::Hold() {
  if (!open_) return;
  Locked([&] { mixer_.StopAll(); });
  // The fade, and the buffers already on their way to the speakers, play out before the
  // device goes.
  device_->Wait(kFadeMs);
  CloseAndForget();
}

void Output::CloseAndForget() {
  CloseDevice();
  quietening_ = false;
  // Whatever the fade left is silence; it must not start again with the next sound.
  mixer_.StopAll();
  std::array<int16_t, kBufferSamples> rest;
  // The device's thread has stopped, so rendering here needs no lock; the samples are thrown away.
  while (mixer_.playing() > 0)
    mixer_.Render(rest);
}

}  // namespace vorlimba::sound
