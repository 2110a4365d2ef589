// The window's size: the whole factor it shows the playfield at, what fits the screen, where
// the window goes when it grows or shrinks, and the keys that change it.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_rect.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace vorlimba {

// The largest factor whose client area (180N x 180N), with the window manager's frame around
// it (frame_w, frame_h in all, 0 while unknown), fits in an area of area_w x area_h; at least 1.
int LargestWindowFactor(int area_w, int area_h, int frame_w, int frame_h);

// The factor the window opens at: `option` (--scale) when given, which must fit (`fits` is the
// largest that does); else the player's `saved` choice; else the desktop's scale. A saved or
// desktop factor larger than what fits is made to fit (the screen may have changed since).
struct OpeningFactor {
  int factor = 1;
  bool option_too_large = false;
};
OpeningFactor ChooseOpeningFactor(std::optional<int> option, std::optional<int> saved, int desktop,
                                  int fits);

// The frame the window manager draws around a client area, in pixels.
struct FrameInsets {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Where a client area at `old` goes when it becomes size x size: it keeps its centre, moved
// only as far as it must to keep it and its frame inside `area` (the screen's usable part).
SDL_Rect ResizedAroundCentre(const SDL_Rect& old, int size, const SDL_Rect& area,
                             const FrameInsets& frame);

// Where a client area of size x size opens: centred in `area` (the screen's usable part) with
// its frame, kept inside it as far as it can be.
SDL_Rect CentredPlace(const SDL_Rect& area, int size, const FrameInsets& frame);

// The window's own keys, none of which reaches the game: Ctrl+Plus and Ctrl+Minus, F11, and
// Return or keypad Enter with Alt held. Plus and Minus are the keypad's, the keys where a US
// keyboard has = (Plus is Shift+=) and -, and the keys that the layout in use prints + = or -
// on (`keycode`), so Ctrl+Plus works on every layout; Shift makes no difference.
enum class WindowKey : uint8_t { Grow, Shrink, ToggleFullScreen };
std::optional<WindowKey> WindowKeyFor(SDL_Scancode scancode, SDL_Keycode keycode,
                                      uint16_t modifiers);

}  // namespace vorlimba
