#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/core.h"
#include "platform/sdl/held_keys.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/timing.h"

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

namespace {

// The keys the platform answers itself.
std::optional<PlatformKey> PlatformKeyForScancode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_P:
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_ESCAPE:
      return PlatformKey::Pause;
    case SDL_SCANCODE_F1:
      return PlatformKey::Help;
    case SDL_SCANCODE_F12:
      return PlatformKey::Screenshot;
    default:
      return std::nullopt;
  }
}

}  // namespace

Delivery SdlBackend::DeliverEvents(Keyboard& keys) {
  Delivery delivered;
  bool redraw = false;
  delivered_ = false;
  // The event a wait took from SDL's queue comes first.
  auto next = [this](SDL_Event& event) {
    if (!waited_) return SDL_PollEvent(&event) != 0;
    event = *waited_;
    waited_.reset();
    return true;
  };
  SDL_Event event;
  while (next(event)) {
    delivered_ = true;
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
          case SDL_WINDOWEVENT_MINIMIZED:
            // Key-ups that happen elsewhere never reach us: let go of everything. A game the
            // player has turned away from pauses.
            keys.LoseFocus();
            unknown_held_.clear();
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
        const bool down = event.type == SDL_KEYDOWN;
        const std::optional<PhysicalKey> key = KeyForScancode(event.key.keysym.scancode);
        if (!key) {
          // The platform's own keys (pause, help, screenshot), and any other key, which closes
          // the help card; once for a key held down, and only for the window with the focus.
          if (down && event.key.repeat == 0 && event.key.windowID == SDL_GetWindowID(window_)) {
            keys.PlatformPress(
                PlatformKeyForScancode(event.key.keysym.scancode).value_or(PlatformKey::Other));
          }
          break;
        }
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
  if (!unknown_held_.empty()) DeliverUnknownReleases(keys);
  if (redraw) presenter_.Redraw();
  return delivered;
}

void SdlBackend::ReadHeldKeys(Keyboard& keys) {
  if (SDL_GetKeyboardFocus() != window_) return;
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  unknown_held_.clear();
  for (const SDL_Scancode scancode : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_LEFT,
                                      SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}) {
    const bool known = state[scancode] != 0;
    const bool held = X11KeyHeld(window_, scancode).value_or(known);
    keys.SetHeld(*KeyForScancode(scancode), held);
    // SDL passes on no release of a key it does not know is held: the system is asked.
    if (held && !known) unknown_held_.push_back(scancode);
  }
}

void SdlBackend::DeliverUnknownReleases(Keyboard& keys) {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  std::erase_if(unknown_held_, [&](SDL_Scancode scancode) {
    if (state[scancode] != 0) return true;  // SDL heard it go down again, and will hear it go up
    if (X11KeyHeld(window_, scancode).value_or(false)) return false;
    keys.Physical(*KeyForScancode(scancode), false);
    delivered_ = true;
    return true;
  });
}

bool SdlBackend::WaitForEvent(uint32_t ms) {
  // The event that ends the wait is kept for the delivery that follows, in its place at the
  // head of the queue.
  SDL_Event event;
  if (!gamepads_ || gamepads_->count() == 0) {
    // SDL sleeps in the system until an event comes.
    const int timeout = ms == kNoTimeout ? -1 : static_cast<int>(std::min<uint32_t>(ms, INT32_MAX));
    if (SDL_WaitEventTimeout(&event, timeout) == 0) return false;
    waited_ = event;
    return true;
  }
  // With a gamepad plugged in SDL would look for events every millisecond; looking once a
  // frame is enough for a pad's press, and costs a sixteenth.
  const uint32_t start = Clock();
  for (;;) {
    if (SDL_PollEvent(&event) != 0) {
      waited_ = event;
      return true;
    }
    const uint32_t waited = Clock() - start;
    if (ms != kNoTimeout && waited >= ms) return false;
    Sleep(ms == kNoTimeout ? PresentThrottle::kMinIntervalMs
                           : std::min(PresentThrottle::kMinIntervalMs, ms - waited));
  }
}

Delivery SdlBackend::WaitEvents(Keyboard& keys, uint32_t ms) {
  if (ms > 0 && !waited_) WaitForEvent(ms);
  return DeliverEvents(keys);
}

void SdlBackend::PaceWait(const Core& core, uint32_t ms) {
  presenter_.PaceWait(core, *this, ms, !delivered_ && !waited_,
                      [this](uint32_t wait) { WaitForEvent(wait); });
}

void SdlBackend::OnWindowKey(WindowKey key) {
  const WindowChoice now{factor_, IsFullScreen()};
  const std::optional<WindowChoice> next =
      AfterWindowKey(key, now, [this] { return LargestFactor(); });
  if (!next) return;
  if (next->fullscreen != now.fullscreen) {
    SetFullScreen(next->fullscreen);
  } else {
    Resize(next->scale);
  }
  if (on_change_) on_change_(WindowChoice{factor_, IsFullScreen()});
}

}  // namespace vorlimba
