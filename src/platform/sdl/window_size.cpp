/*
 * Works out window sizes and places by plain arithmetic and turns key presses into window
 * commands. Opening goes through the same placement code as resizing, so both keep to the screen
 * by one rule. No state is kept between calls.
 */
#include "platform/sdl/window_size.h"

#include <algorithm>

#include "platform/playfield.h"

namespace vorlimba {

int LargestWindowFactor(int area_w, int area_h, int frame_w, int frame_h) {
  // The tighter side decides: 1920 x 1080 less a 10 x 40 frame leaves 1040, and 1040 / 180 gives
  // 5.
  const int room = std::min(area_w - std::max(0, frame_w), area_h - std::max(0, frame_h));
  return std::max(1, room / kPlayfieldSize);
}

OpeningFactor ChooseOpeningFactor(std::optional<int> option, std::optional<int> saved, int desktop,
                                  int fits) {
  // std::clamp below needs an upper bound of at least 1.
  fits = std::max(1, fits);
  // An option is passed back unchanged and only flagged; a saved 6 with `fits` 4 becomes 4.
  if (option) return {*option, *option > fits};
  const int wanted = saved ? *saved : desktop;
  return {std::clamp(wanted, 1, fits), false};
}

SDL_Rect ResizedAroundCentre(const SDL_Rect& old, int size, const SDL_Rect& area,
                             const FrameInsets& frame) {
  // Sizes change in steps of 180 pixels, so the centre stays exactly where it was and
  // growing then shrinking puts the window back in its place.
  auto place = [size](int start, int length, int lowest, int highest) {
    // From 100, growing 360 to 540 gives 100 - 90 = 10.
    int pos = start + (length - size) / 2;
    // Too big for the area at all: its top-left corner (and the frame's) stays on screen.
    if (pos > highest) pos = highest;
    // Tested last, so `lowest` wins when `highest` lies below it.
    if (pos < lowest) pos = lowest;
    return pos;
  };
  const int x = place(old.x, old.w, area.x + frame.left, area.x + area.w - frame.right - size);
  const int y = place(old.y, old.h, area.y + frame.top, area.y + area.h - frame.bottom - size);
  return SDL_Rect{x, y, size, size};
}

SDL_Rect CentredPlace(const SDL_Rect& area, int size, const FrameInsets& frame) {
  // The area less the frame stands in as the old window, so its centre is kept.
  const SDL_Rect inside{area.x + frame.left, area.y + frame.top, area.w - frame.left - frame.right,
                        area.h - frame.top - frame.bottom};
  return ResizedAroundCentre(inside, size, area, frame);
}

std::optional<WindowKey> WindowKeyFor(SDL_Scancode scancode, SDL_Keycode keycode,
                                      uint16_t modifiers) {
  if (scancode == SDL_SCANCODE_F11) return WindowKey::ToggleFullScreen;
  // KMOD_ALT covers both Alt keys, so either one will do.
  if ((modifiers & KMOD_ALT) != 0 &&
      (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return WindowKey::ToggleFullScreen;
  }
  if ((modifiers & KMOD_CTRL) == 0) return std::nullopt;
  if (scancode == SDL_SCANCODE_EQUALS || scancode == SDL_SCANCODE_KP_PLUS || keycode == SDLK_PLUS ||
      keycode == SDLK_EQUALS || keycode == SDLK_KP_PLUS) {
    return WindowKey::Grow;
  }
  if (scancode == SDL_SCANCODE_MINUS || scancode == SDL_SCANCODE_KP_MINUS ||
      keycode == SDLK_MINUS || keycode == SDLK_KP_MINUS) {
    return WindowKey::Shrink;
  }
  return std::nullopt;
}

}  // namespace vorlimba
