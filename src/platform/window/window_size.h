// The window's size, alike in every window backend: the whole factor it shows the playfield
// at, what fits the screen, where the window goes when it grows or shrinks, and the player's
// keys that change it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/key_bindings.h"

namespace vorlimba {

// A rectangle in a screen's pixels.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;

  bool operator==(const ScreenRect&) const = default;
};

// The largest factor whose client area (180N x 180N), with the window manager's frame around
// it (frame_w, frame_h in all, 0 while unknown), fits in an area of area_w x area_h; at least 1.
int LargestWindowFactor(int area_w, int area_h, int frame_w, int frame_h);

// The largest factor whose window, frame included, takes at most three quarters of the width
// and of the height of an area of area_w x area_h: the size a window opens at when the player
// has not chosen one, large enough to play at and leaving the desktop around it; at least 1.
int RoomyWindowFactor(int area_w, int area_h, int frame_w, int frame_h);

// The factor the window opens at: `option` (--scale) when given, which must fit (`fits` is the
// largest that does); else the player's `saved` choice; else the larger of `roomy` (see
// RoomyWindowFactor) and the desktop's scale. A saved or default factor larger than what fits
// is made to fit (the screen may have changed since).
struct OpeningFactor {
  int factor = 1;
  bool option_too_large = false;
};
OpeningFactor ChooseOpeningFactor(std::optional<int> option, std::optional<int> saved, int desktop,
                                  int roomy, int fits);

// The frame the window manager draws around a client area, in pixels.
struct FrameInsets {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Where a client area at `old` goes when it becomes size x size: it keeps its centre, moved
// only as far as it must to keep it and its frame inside `area` (the screen's usable part).
ScreenRect ResizedAroundCentre(const ScreenRect& old, int size, const ScreenRect& area,
                               const FrameInsets& frame);

// Where a client area of size x size opens: centred in `area` (the screen's usable part) with
// its frame, kept inside it as far as it can be.
ScreenRect CentredPlace(const ScreenRect& area, int size, const FrameInsets& frame);

// The window's own keys, none of which reaches the game: Ctrl+Plus and Ctrl+Minus, F11, and
// Return or keypad Enter with Alt held.
enum class WindowKey : uint8_t { Grow, Shrink, ToggleFullScreen };

// The window's size and mode, as the player last chose them.
struct WindowChoice {
  int scale = 1;  // the window's factor (full screen shows the largest that fits instead)
  bool fullscreen = false;
};

// Where a window key takes the window from `now`, or none when it changes nothing. Grow and
// Shrink step the factor by one, between 1 and `largest()`, the largest that fits (asked only
// then): a window already larger than fits may shrink, never grow; in full screen, which
// already shows the largest, they do nothing. ToggleFullScreen switches full screen.
std::optional<WindowChoice> AfterWindowKey(WindowKey key, const WindowChoice& now,
                                           const std::function<int()>& largest);

// A window the player's own keys size.
class SizedWindow {
 public:
  // The window's size and mode now.
  virtual WindowChoice Chosen() const = 0;
  // The largest factor whose window fits the screen.
  virtual int LargestFactor() const = 0;
  virtual void SetFullScreen(bool on) = 0;
  // Makes the window's client area 180N x 180N around its centre, kept on the screen.
  virtual void Resize(int factor) = 0;

 protected:
  ~SizedWindow() = default;
};

// Acts on the window's own `key` (see AfterWindowKey), and tells `on_change` (may be empty)
// of the player's new choice.
void ActOnWindowKey(WindowKey key, SizedWindow& window,
                    const std::function<void(const WindowChoice&)>& on_change);

// Why a window did not open.
struct OpenError {
  std::string reason;  // one line
  // Set when the window could have opened but `WindowSetup::scale` does not fit the screen:
  // the largest factor that does.
  std::optional<int> largest_scale;
};

// How a window opens, and whom it tells of the player's changes.
struct WindowSetup {
  std::optional<int> scale;        // asked for on the command line: it must fit the screen
  std::optional<int> saved_scale;  // the player's last choice: made to fit the screen
  bool fullscreen = false;
  // Called whenever the player changes the factor or switches full screen.
  std::function<void(const WindowChoice&)> on_change;
  // Called when the player presses M, which mutes and unmutes the sound; the game never sees it.
  std::function<void()> on_mute;
  // Which key does what: the defaults, or the player's choice in the settings file.
  KeyBindings keys;
};

}  // namespace vorlimba
