// The game on a web page: the browser's clock, its key, touch, focus and gamepad events, and a
// 180 x 180 canvas that shows the playfield.
//
// The platform core does everything that is the same for every backend (the playfield, the key
// records, the timer, the present throttle, the random sequence); this backend only keeps time,
// sleeps (handing the page back to the browser meanwhile), collects the page's events and puts
// finished frames on the canvas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/cards.h"
#include "platform/playfield.h"
#include "platform/recorder.h"
#include "platform/web/input.h"
#include "platform/web/page_wait.h"
#include "platform/window/presenter.h"

namespace vorlimba {

class WebBackend : public PresentedBackend {
 public:
  // Starts listening to the page's keys, touches and focus.
  WebBackend();

  uint32_t Clock() override;
  void Sleep(uint32_t ms) override;
  bool PaceWait(const Core& core, uint32_t ms) override;
  Delivery DeliverEvents(Keyboard& keys) override;
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override;
  void Present(const Core& core) override;
  void ShowOverlay(const Core& core) override;

  PageInput& input() { return input_; }
  // The page lost the keyboard focus or was hidden (a game pauses), or has the focus back.
  void FocusLost();
  void FocusBack();
  // The page went to full screen or left it (`fullscreen`: it is in full screen now).
  void FullscreenChanged(bool fullscreen);
  // Whether the page is in full screen, whether it can go there, and going there or leaving,
  // as the page's button does (the change comes later, by FullscreenChanged).
  bool fullscreen() const { return fullscreen_; }
  bool FullscreenOffered() const;
  void SetFullscreen(bool on);
  // The card over the frame, as last shown.
  Card card() const { return card_; }
  // Whether a test page watches the game. Players' pages have no watcher.
  bool watched() const { return watched_; }

 private:
  // The canvas's pixels for the presenter: the playfield at its own size (the page scales it,
  // sharp), sent to the canvas as the frame of the iteration shown, or as a picture of the
  // overlay's, which no watcher hears of.
  std::optional<WindowPixels> Pixels(bool& fresh) override;
  bool Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
            Sent what) override;
  void ReadGamepads();
  // Gives the presenter the help card the page has now.
  void UpdateHelp();

  PageInput input_;
  std::vector<uint32_t> pixels_;  // the canvas's pixels, 0xRRGGBB
  std::vector<uint8_t> rgba_;     // the same, as the canvas takes them
  bool drawn_ = false;            // the canvas holds a picture of ours
  bool gamepads_seen_ = false;    // the page has heard of a gamepad, so it reads them
  bool watched_ = false;
  // How many times faster than play the clock runs: 1 but on a test page that asks for more,
  // so that a whole game is played in a test's time.
  double pace_ = 1;
  PageWait wait_;                      // how the pacing sleeps wake on time
  bool delivered_ = false;             // the last delivery brought changes
  bool touch_screen_ = false;          // the page is played on a touch screen
  bool fullscreen_ = false;            // the page is in full screen
  bool focus_lost_in_change_ = false;  // the focus went while the page went to full screen
  Card card_ = Card::None;
};

}  // namespace vorlimba
