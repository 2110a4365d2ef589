// Speaks to Xlib, as desktop_scale.cpp does (its headers define names like None and Bool that
// clash with ordinary code, so they stay in files of their own).
#include "platform/sdl/held_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vorlimba {

std::optional<bool> X11KeyHeld(SDL_Window* window, SDL_Scancode scancode) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  // The keys the game knows, by the symbols every layout gives them.
  KeySym symbol = NoSymbol;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      symbol = XK_Return;
      break;
    case SDL_SCANCODE_KP_ENTER:
      symbol = XK_KP_Enter;
      break;
    case SDL_SCANCODE_LEFT:
      symbol = XK_Left;
      break;
    case SDL_SCANCODE_RIGHT:
      symbol = XK_Right;
      break;
    case SDL_SCANCODE_SPACE:
      symbol = XK_space;
      break;
    default:
      return std::nullopt;
  }
  Display* display = info.info.x11.display;
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return false;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  return (static_cast<unsigned char>(keys[code / 8]) & (1u << (code % 8))) != 0;
}

}  // namespace vorlimba
