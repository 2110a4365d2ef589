// A recording shown through any backend: the window, or the browser's page.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/script/events.h"
#include "platform/script/player.h"

namespace vorlimba {

// Wraps a backend's event delivery so that the game sees a recording instead of the player:
// at each pump, the key changes, the tick and the close recorded for it. The player's keys go
// nowhere meanwhile, but the close button still ends the game. Past the recording's last line
// without a close, the game goes on live: the player's keys count again, and the timer runs on
// the clock once more (the core then times its next tick a whole interval after the last
// recorded pump). Everything else is the wrapped backend's.
class ReplayBackend final : public Backend {
 public:
  // `recording` is a parsed recording: its first event is the Recording mark.
  ReplayBackend(Backend& inner, std::vector<ScriptEvent> recording);

  uint32_t Clock() override { return inner_.Clock(); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  // The idle title sleeps until the player acts only once the recording is over: while it
  // lasts, its own key presses must come at their iterations.
  bool PaceWait(const Core& core, uint32_t ms) override;
  void Show(const Core& core) override { inner_.Show(core); }
  Delivery DeliverEvents(Keyboard& keys) override;
  // A pause waits for the player, and so only once the recording is over: while it lasts the
  // platform's keys go nowhere either, since pausing would add key presses it does not hold.
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override { return inner_.WaitEvents(keys, ms); }
  // The player's keys count once the recording is over.
  void ReadHeldKeys(Keyboard& keys) override {
    if (live()) inner_.ReadHeldKeys(keys);
  }
  void ShowOverlay(const Core& core) override { inner_.ShowOverlay(core); }
  int Factor() const override { return inner_.Factor(); }
  std::string TakeScreenshot(const Core& core) override { return inner_.TakeScreenshot(core); }
  void SaveClip(const Core& core) override { inner_.SaveClip(core); }
  std::string ClipNote() override { return inner_.ClipNote(); }
  void Present(const Core& core) override { inner_.Present(core); }
  void PresentEarly(const Core& core) override { inner_.PresentEarly(core); }

  // True once the recording is over: the next delivery is the player's.
  bool live() const { return !recording_.RecordingLasts(deliveries_); }

 private:
  Backend& inner_;
  ScriptPlayer recording_;
  uint64_t deliveries_ = 0;  // so far; the first, at load, is iteration 0's
  Keyboard ignored_;         // where the player's keys go while the recording lasts
};

}  // namespace vorlimba
