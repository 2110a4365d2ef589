// The keys the system holds down now, which a window's events can miss: key-ups and key-downs
// that happened while another window had the focus.
#pragma once

#include <SDL_scancode.h>
#include <SDL_video.h>

#include <optional>

namespace vorlimba {

// Whether the key at `scancode` is held down now, as the X server says (SDL forgets every key
// as the focus goes, and hears again only the modifiers when it comes back). None where the
// window is not an X11 window.
std::optional<bool> X11KeyHeld(SDL_Window* window, SDL_Scancode scancode);

}  // namespace vorlimba
