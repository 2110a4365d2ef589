// The frame an X window manager draws around the window, known before the window is first
// shown: the window asks for it (the window manager's _NET_REQUEST_FRAME_EXTENTS), and the
// answer is the window's _NET_FRAME_EXTENTS. So the opening size counts the frame as the keys
// that grow the window do.
#pragma once

#include <optional>

#include "platform/sdl/size_keys.h"

struct SDL_Window;

namespace vorlimba {

// Makes a request on an X window that has just gone harmless. When the window closes, SDL can
// still have a wake-up message for it on its way from another thread (SDL 2.26 sends one to a
// window it is destroying), and Xlib's own handler of the error that comes back ends the
// process with status 1 instead of the 0 a close promises. Any other X error is handled as
// before. Installed before SDL's video starts: SDL puts back the handler it found there when
// its video stops, before it closes the connection on which that error may yet come back.
// Harmless where no X display is used.
void IgnoreErrorsOfGoneWindows();

// Asks the window manager to say the frame it will draw around `window`. False when the
// window is not an X11 one or no window manager that answers such a request is running.
bool RequestFrameExtents(SDL_Window* window);

// The frame the window manager has said it draws around `window`; none until it has said so,
// and none for a window that is not an X11 one.
std::optional<FrameInsets> FrameExtents(SDL_Window* window);

}  // namespace vorlimba
