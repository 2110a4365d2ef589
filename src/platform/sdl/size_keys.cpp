/*
 * Converts between SDL's rectangles and the shared sizing rules, and turns a key press into a
 * window command or none.
 */
#include "platform/sdl/size_keys.h"

namespace vorlimba {

SDL_Rect ResizedAroundCentre(const SDL_Rect& old, int size, const SDL_Rect& area,
                             const FrameInsets& frame) {
  // The ScreenRect arguments select the shared overload, so this does not call itself.
  const ScreenRect place = ResizedAroundCentre(ScreenRect{old.x, old.y, old.w, old.h}, size,
                                               ScreenRect{area.x, area.y, area.w, area.h}, frame);
  return SDL_Rect{place.x, place.y, place.w, place.h};
}

SDL_Rect CentredPlace(const SDL_Rect& area, int size, const FrameInsets& frame) {
  const ScreenRect place = CentredPlace(ScreenRect{area.x, area.y, area.w, area.h}, size, frame);
  return SDL_Rect{place.x, place.y, place.w, place.h};
}

std::optional<WindowKey> WindowKeyFor(SDL_Scancode scancode, SDL_Keycode keycode,
                                      uint16_t modifiers) {
  if (scancode == SDL_SCANCODE_F11) return WindowKey::ToggleFullScreen;
  if ((modifiers & KMOD_ALT) != 0 &&
      (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return WindowKey::ToggleFullScreen;
  }
  // F11 and Alt+Return are settled above, so they need no Ctrl; everything below does.
  if ((modifiers & KMOD_CTRL) == 0) return std::nullopt;
  // Place or label is enough. On a German layout + sits where a US keyboard has ], so only the
  // keycode matches there, while the place of the US = key still grows the window.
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
