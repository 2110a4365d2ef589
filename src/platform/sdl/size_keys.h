// The window's size in SDL's terms: the shared rules of platform/window_size.h on SDL's
// rectangles, and the keys that change the size as SDL reports them.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_rect.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "platform/window/window_size.h"

namespace vorlimba {

// ResizedAroundCentre of platform/window_size.h, on SDL's rectangles.
SDL_Rect ResizedAroundCentre(const SDL_Rect& old, int size, const SDL_Rect& area,
                             const FrameInsets& frame);

// CentredPlace of platform/window_size.h, on SDL's rectangles.
SDL_Rect CentredPlace(const SDL_Rect& area, int size, const FrameInsets& frame);

// The window's own keys (see WindowKey). Plus and Minus are the keypad's, the keys where a US
// keyboard has = (Plus is Shift+=) and -, and the keys that the layout in use prints + = or -
// on (`keycode`), so Ctrl+Plus works on every layout; Shift makes no difference.
std::optional<WindowKey> WindowKeyFor(SDL_Scancode scancode, SDL_Keycode keycode,
                                      uint16_t modifiers);

}  // namespace vorlimba
