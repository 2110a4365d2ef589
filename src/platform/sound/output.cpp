#include "platform/sound/output.h"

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
  if (open_) quiet_since_ = device_->NowMs();
  return open_;
}

void Output::CloseDevice() {
  if (!open_) return;
  device_->Close();
  open_ = false;
}

void Output::Play(CueSet cues) {
  if (!open_ && !reopen_failed_) {
    std::string error;
    reopen_failed_ = !OpenDevice(error);
  }
  if (!open_) return;
  Locked([&] { mixer_.Play(cues); });
  quiet_since_ = device_->NowMs();
}

void Output::Tick() {
  if (!open_) return;
  bool playing = false;
  Locked([&] { playing = mixer_.playing() > 0; });
  const uint64_t now = device_->NowMs();
  if (playing) {
    quiet_since_ = now;
  } else if (now - quiet_since_ >= kCloseAfterMs) {
    CloseDevice();
  }
}

void Output::SetVolume(int percent) {
  Locked([&] { mixer_.SetVolume(percent); });
}

void Output::SetMuted(bool muted) {
  muted_ = muted;
  Locked([&] { mixer_.SetMuted(muted); });
}

void Output::Hold() {
  if (!open_) return;
  Locked([&] { mixer_.StopAll(); });
  // The fade, and the buffers already on their way to the speakers, play out before the
  // device goes: two buffers' time.
  device_->Wait(2 * kBufferSamples * 1000 / kSampleRate + 1);
  CloseDevice();
  // Whatever the fade left is silence; it must not start again with the next sound.
  mixer_.StopAll();
  std::array<int16_t, kBufferSamples> rest;
  while (mixer_.playing() > 0)
    mixer_.Render(rest);
}

}  // namespace vorlimba::sound
