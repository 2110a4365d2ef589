#include <SDL.h>

#include <optional>

#include "platform/sdl/sdl_backend.h"

namespace vorlimba {

std::optional<PhysicalKey> KeyForScancode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      return PhysicalKey::Return;
    case SDL_SCANCODE_KP_ENTER:
      return PhysicalKey::KeypadEnter;
    case SDL_SCANCODE_LEFT:
      return PhysicalKey::Left;
    case SDL_SCANCODE_RIGHT:
      return PhysicalKey::Right;
    case SDL_SCANCODE_SPACE:
      return PhysicalKey::Space;
    default:
      return std::nullopt;
  }
}

Delivery SdlBackend::DeliverEvents(Keyboard& keys) {
  Delivery delivered;
  bool redraw = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        delivered.close = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            delivered.close = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key-ups that happen elsewhere never reach us: let go of everything.
            keys.ReleaseAll();
            if (gamepads_) gamepads_->ForgetHeld();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (event.type == SDL_KEYDOWN) {
          const std::optional<WindowKey> window_key =
              WindowKeyFor(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
          if (window_key) {
            // The window's own key, not the game's (so Alt+Return starts no game). A key held
            // down changes the window once.
            if (event.key.repeat == 0 && event.key.windowID == SDL_GetWindowID(window_)) {
              OnWindowKey(*window_key);
            }
            break;
          }
        }
        if (event.key.keysym.scancode == SDL_SCANCODE_M) {
          // The sound's key, by its place on the keyboard; held down, it mutes once.
          if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
              event.key.windowID == SDL_GetWindowID(window_) &&
              (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
            keys.PlatformPress(PlatformKey::Other);
            if (on_mute_) on_mute_();
          }
          break;
        }
        const std::optional<PhysicalKey> key = KeyForScancode(event.key.keysym.scancode);
        if (!key) break;
        const bool down = event.type == SDL_KEYDOWN;
        // A key going down counts only while the window has the keyboard focus; SDL stamps
        // each key event with the window that had it at that moment. Each auto-repeat is a
        // new "went down".
        if (down && event.key.windowID != SDL_GetWindowID(window_)) break;
        keys.Physical(*key, down);
        break;
      }
      default:
        if (gamepads_) gamepads_->Handle(event, keys);
        break;
    }
  }
  if (redraw) Redraw();
  return delivered;
}

void SdlBackend::OnWindowKey(WindowKey key) {
  switch (key) {
    case WindowKey::Grow:
    case WindowKey::Shrink: {
      // Full screen already shows the largest factor; the window's own waits for its return.
      if (IsFullScreen()) return;
      const int step = key == WindowKey::Grow ? 1 : -1;
      const int factor = std::clamp(factor_ + step, 1, std::max(factor_, LargestFactor()));
      if (factor == factor_) return;
      Resize(factor);
      break;
    }
    case WindowKey::ToggleFullScreen:
      SetFullScreen(!IsFullScreen());
      break;
  }
  if (on_change_) on_change_(WindowChoice{factor_, IsFullScreen()});
}

}  // namespace vorlimba
