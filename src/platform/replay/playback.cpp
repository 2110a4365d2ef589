#include "platform/replay/playback.h"

#include <utility>

#include "platform/core.h"

namespace vorlimba {

PlaybackBackend::PlaybackBackend(Backend& inner, std::vector<ScriptEvent> recording,
                                 PlaybackViewer& viewer)
    : inner_(inner), replay_(inner, std::move(recording)), viewer_(viewer) {
  inner_at_ = inner_.Clock();
  clock_ = inner_at_;
}

void PlaybackBackend::Advance() {
  ask_ = viewer_.Ask();
  if (ask_.speed < 1) ask_.speed = 1;
  const uint32_t now = inner_.Clock();
  const uint32_t passed = now - inner_at_;
  inner_at_ = now;
  if (!ask_.paused) clock_ += passed * static_cast<uint32_t>(ask_.speed);
}

uint32_t PlaybackBackend::Clock() {
  Advance();
  return clock_;
}

void PlaybackBackend::WaitWhilePaused() {
  for (Advance(); ask_.paused; Advance()) {
    inner_.WaitEvents(ignored_, kNoTimeout);
    ignored_.TakePlatformInput();
  }
}

void PlaybackBackend::Sleep(uint32_t ms) {
  Advance();
  const uint32_t until = clock_ + ms;
  for (;;) {
    WaitWhilePaused();
    const auto left = static_cast<int32_t>(until - clock_);
    if (left <= 0) return;
    const auto speed = static_cast<uint32_t>(ask_.speed);
    inner_.Sleep((static_cast<uint32_t>(left) + speed - 1) / speed);
    Advance();
  }
}

Delivery PlaybackBackend::DeliverEvents(Keyboard& keys) {
  WaitWhilePaused();
  if (over_ || replay_.live()) {
    // The recording's last pump is behind: this pump shows the frame it was made for, with
    // nothing more delivered and no tick, and the viewer's keys never reach the game.
    over_ = true;
    inner_.DeliverEvents(ignored_);
    ignored_.TakePlatformInput();
    return Delivery{false, Delivery::Tick::NotRecorded};
  }
  Delivery delivered = replay_.DeliverEvents(keys);
  if (delivered.close) {
    // The recording ends with the window's close: its frame is the last, as in the simulator.
    delivered.close = false;
    over_ = true;
  }
  return delivered;
}

void PlaybackBackend::Present(const Core& core) {
  replay_.Present(core);
  if (!over_) return;
  viewer_.Ended();
  // The viewer is done with the run: it ends, as the window's close ends it.
  Form_Unload();
}

}  // namespace vorlimba
