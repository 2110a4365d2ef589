// What a backend provides: only the things that truly differ from one backend to another (the
// window, the simulator, the browser page). Everything else (playfield, keys, timer, pacing,
// random numbers) is the core's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"

namespace vorlimba {

class Core;
class SizedWindow;

// What one delivery of the window's events brought, beyond the key changes it handed over.
struct Delivery {
  // Where the one-second timer's tick of this pump comes from: the clock, as in live play, or
  // a recording, which says for each pump whether the timer ticked.
  enum class Tick : uint8_t { FromClock, Recorded, NotRecorded };

  bool close = false;  // the window's close button was pressed
  Tick tick = Tick::FromClock;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // A millisecond clock that wraps at 2^32.
  virtual uint32_t Clock() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // The window becomes visible (its first frame is shown).
  virtual void Show(const Core& core) = 0;
  // Hands the key changes pending since the last call to `keys`.
  virtual Delivery DeliverEvents(Keyboard& keys) = 0;
  // The pump's wait before it presents, so that frames come at most once per 16 ms; only the
  // title ever waits, since it alone runs unpaced. Each title pass draws the same picture and
  // sets the game back to its start, so a backend that knows no event has come may sleep on
  // until one comes: the passes it skips would have changed nothing but for the timer's ticks,
  // which the core then delivers. True when the wait skipped passes so.
  virtual bool PaceWait(const Core& core, uint32_t ms) {
    (void)core;
    Sleep(ms);
    return false;
  }
  // Shows a finished frame; the core composes its picture on demand.
  virtual void Present(const Core& core) = 0;
  // Shows a frame as soon as its steps are done, before the pacing sleep, so a key reaches the
  // screen within a frame. Where nothing is seen (the simulator), it does nothing.
  virtual void PresentEarly(const Core& core) { (void)core; }
  // Waits until an event comes, or until `ms` milliseconds have passed (kNoTimeout: however
  // long it takes), then hands the pending key changes to `keys` as DeliverEvents does. A
  // paused game waits here, and the program uses no processor time meanwhile.
  static constexpr uint32_t kNoTimeout = UINT32_MAX;
  virtual Delivery WaitEvents(Keyboard& keys, uint32_t ms) {
    Sleep(ms < 16 ? ms : 16);
    return DeliverEvents(keys);
  }
  // Tells `keys` which of the keyboard's keys the system holds down now, where the window's
  // events may have missed their changes (a pause the focus ended: key-ups and key-downs went
  // to another window meanwhile). Only a window with the keyboard focus reads them; where the
  // system cannot tell, `keys` stays as the events left it.
  virtual void ReadHeldKeys(Keyboard& keys) { (void)keys; }
  // Shows the frame on screen again with the core's overlay as it now stands (the pause card,
  // the help card, a note; see Core::overlay), drawn over it at the window's own resolution.
  virtual void ShowOverlay(const Core& core) { (void)core; }
  // The whole factor the window shows the playfield at.
  virtual int Factor() const { return 1; }
  // The window's size and full screen, for the program's pause menu to change as the
  // player's keys do; null where the window has no size of its own to choose.
  virtual SizedWindow* Sizing() { return nullptr; }
  // Saves the frame on screen as a picture (F12), at the window's factor and without the
  // overlay, and returns the line to show over the frame for a while (where it went, or that
  // it failed). Where nothing is seen, or no file can be written, it does nothing and returns "".
  virtual std::string TakeScreenshot(const Core& core) {
    (void)core;
    return {};
  }
  // Starts saving the last moments of play as a clip (F9): the pictures of the frames shown,
  // never the overlay, made and written without holding up the game. Where nothing is seen, or
  // no file can be written, it does nothing.
  virtual void SaveClip(const Core& core) { (void)core; }
  // Once a clip asked for is written (or has failed), the line to show over the frame for a
  // while; "" until then. The backend's wait for events ends when one is done.
  virtual std::string ClipNote() { return {}; }
};

}  // namespace vorlimba
