#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/core.h"
#include "platform/key_input.h"
#include "platform/sdl/held_keys.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/timing.h"

namespace vorlimba {

namespace {

// The keys the platform knows, by their place on the keyboard.
struct ScancodeRole {
  SDL_Scancode scancode;
  KeyRole role;
};
constexpr ScancodeRole kScancodeRoles[] = {
    {SDL_SCANCODE_RETURN, KeyRole::Of(PhysicalKey::Return)},
    {SDL_SCANCODE_KP_ENTER, KeyRole::Of(PhysicalKey::KeypadEnter)},
    {SDL_SCANCODE_LEFT, KeyRole::Of(PhysicalKey::Left)},
    {SDL_SCANCODE_RIGHT, KeyRole::Of(PhysicalKey::Right)},
    {SDL_SCANCODE_SPACE, KeyRole::Of(PhysicalKey::Space)},
    {SDL_SCANCODE_P, KeyRole::Of(PlatformKey::Pause)},
    {SDL_SCANCODE_PAUSE, KeyRole::Of(PlatformKey::Pause)},
    {SDL_SCANCODE_ESCAPE, KeyRole::Of(PlatformKey::Pause)},
    {SDL_SCANCODE_F1, KeyRole::Of(PlatformKey::Help)},
    {SDL_SCANCODE_F12, KeyRole::Of(PlatformKey::Screenshot)},
    {SDL_SCANCODE_M, KeyRole::Mute()},
};

}  // namespace

KeyRole KeyRoleForScancode(SDL_Scancode scancode, uint16_t modifiers) {
  for (const ScancodeRole& entry : kScancodeRoles) {
    if (entry.scancode != scancode) continue;
    // Ctrl+M, Alt+M are not M.
    if (entry.role.kind == KeyRole::Kind::Mute && (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
      return KeyRole::Other();
    return entry.role;
  }
  return KeyRole::Other();
}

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
        const SDL_Keysym& pressed = event.key.keysym;
        const bool down = event.type == SDL_KEYDOWN;
        const std::optional<WindowKey> window_key =
            down ? WindowKeyFor(pressed.scancode, pressed.sym, pressed.mod) : std::nullopt;
        // SDL stamps each key event with the window that had the keyboard focus at that moment.
        const KeyEvent key{KeyRoleForScancode(pressed.scancode, pressed.mod),
                           window_key.has_value(), down, event.key.repeat != 0,
                           event.key.windowID == SDL_GetWindowID(window_)};
        const KeyAnswer answer = TakeKey(key, keys);
        if (answer == KeyAnswer::Window) OnWindowKey(*window_key);
        if (answer == KeyAnswer::Mute && on_mute_) on_mute_();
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
    keys.SetHeld(KeyRoleForScancode(scancode, 0).game, held);
    // SDL passes on no release of a key it does not know is held: the system is asked.
    if (held && !known) unknown_held_.push_back(scancode);
  }
}

void SdlBackend::DeliverUnknownReleases(Keyboard& keys) {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  std::erase_if(unknown_held_, [&](SDL_Scancode scancode) {
    if (state[scancode] != 0) return true;  // SDL heard it go down again, and will hear it go up
    if (X11KeyHeld(window_, scancode).value_or(false)) return false;
    keys.Physical(KeyRoleForScancode(scancode, 0).game, false);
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
  ActOnWindowKey(key, *this, on_change_);
}

}  // namespace vorlimba
