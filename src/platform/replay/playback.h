// A shared run played back for a viewer: a recording replayed through any backend, at one,
// two or four times its speed, paused and resumed at the viewer's asking.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/replay/replay.h"
#include "platform/script/events.h"

namespace vorlimba {

// What the viewer asks for, as last heard.
struct PlaybackAsk {
  int speed = 1;        // 1, 2 or 4 times the game's own pace
  bool paused = false;  // the picture stands still
};

// Where the viewer's asking is heard: polled at every pump and sleep.
class PlaybackViewer {
 public:
  virtual ~PlaybackViewer() = default;
  virtual PlaybackAsk Ask() = 0;
  // The recording is over, the frame of its last event's iteration shown. The viewer's
  // choice comes next (to see it again, or to play), which is the viewer's own to act on: the
  // game never goes on past a shared run, so the run is only left by returning, which ends it
  // as the window's close does.
  virtual void Ended() = 0;
};

// Plays `recording` (a parsed recording, its Recording mark first) into the game through
// `inner`. The game sees the recording exactly as a replay does; only its clock runs faster
// or stands still (the game's state never depends on the clock in a recording: the ticks are
// the recording's). Once the frame of the recording's last event's iteration is shown, the
// viewer hears that it has ended; the run ends when the viewer returns, as by the window's
// close.
class PlaybackBackend final : public Backend {
 public:
  PlaybackBackend(Backend& inner, std::vector<ScriptEvent> recording, PlaybackViewer& viewer);

  // The game's clock: the inner backend's, sped up by the speed asked for and standing still
  // while paused.
  uint32_t Clock() override;
  // Sleeps for `ms` on the game's clock, and through a pause.
  void Sleep(uint32_t ms) override;
  bool PaceWait(const Core&, uint32_t ms) override {
    Sleep(ms);
    return false;
  }
  void Show(const Core& core) override { replay_.Show(core); }
  Delivery DeliverEvents(Keyboard& keys) override;
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override { return replay_.WaitEvents(keys, ms); }
  void ReadHeldKeys(Keyboard& keys) override { replay_.ReadHeldKeys(keys); }
  void ShowOverlay(const Core& core) override { replay_.ShowOverlay(core); }
  int Factor() const override { return replay_.Factor(); }
  void Present(const Core& core) override;
  void PresentEarly(const Core& core) override { replay_.PresentEarly(core); }

 private:
  // Brings the game's clock up to the inner clock's time, hearing the viewer first.
  void Advance();
  // Waits, the clock standing still, while the viewer keeps the playback paused.
  void WaitWhilePaused();

  Backend& inner_;
  ReplayBackend replay_;
  PlaybackViewer& viewer_;
  PlaybackAsk ask_;
  uint32_t inner_at_;  // the inner clock when the game's clock was last brought up
  uint32_t clock_;     // the game's clock
  Keyboard ignored_;   // the viewer's keys during a pause
  bool over_ = false;  // the recording's last pump is behind
};

}  // namespace vorlimba
