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

// The keys the table of names knows, by their place on the keyboard, where SDL's numbers do
// not run in the table's order.
struct ScancodeKey {
  SDL_Scancode scancode;
  KeyboardKey key;
};
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_0, KeyboardKey::Digit0},
    {SDL_SCANCODE_KP_0, KeyboardKey::Keypad0},
    {SDL_SCANCODE_F1, KeyboardKey::F1},
    {SDL_SCANCODE_F12, KeyboardKey::F12},
    {SDL_SCANCODE_LEFT, KeyboardKey::Left},
    {SDL_SCANCODE_RIGHT, KeyboardKey::Right},
    {SDL_SCANCODE_UP, KeyboardKey::Up},
    {SDL_SCANCODE_DOWN, KeyboardKey::Down},
    {SDL_SCANCODE_SPACE, KeyboardKey::Space},
    {SDL_SCANCODE_RETURN, KeyboardKey::Return},
    {SDL_SCANCODE_KP_ENTER, KeyboardKey::KeypadEnter},
    {SDL_SCANCODE_ESCAPE, KeyboardKey::Escape},
    {SDL_SCANCODE_PAUSE, KeyboardKey::Pause},
    {SDL_SCANCODE_TAB, KeyboardKey::Tab},
    {SDL_SCANCODE_BACKSPACE, KeyboardKey::Backspace},
    {SDL_SCANCODE_INSERT, KeyboardKey::Insert},
    {SDL_SCANCODE_DELETE, KeyboardKey::Delete},
    {SDL_SCANCODE_HOME, KeyboardKey::Home},
    {SDL_SCANCODE_END, KeyboardKey::End},
    {SDL_SCANCODE_PAGEUP, KeyboardKey::PageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyboardKey::PageDown},
    {SDL_SCANCODE_LSHIFT, KeyboardKey::LeftShift},
    {SDL_SCANCODE_RSHIFT, KeyboardKey::RightShift},
    {SDL_SCANCODE_LCTRL, KeyboardKey::LeftCtrl},
    {SDL_SCANCODE_RCTRL, KeyboardKey::RightCtrl},
};

// The key of the run `first`..`last` of SDL's scan codes that is the run from `key` on.
std::optional<KeyboardKey> InRun(SDL_Scancode scancode, SDL_Scancode first, SDL_Scancode last,
                                 KeyboardKey key) {
  if (scancode < first || scancode > last) return std::nullopt;
  return static_cast<KeyboardKey>(static_cast<int>(key) + (scancode - first));
}

}  // namespace

KeyboardKey KeyboardKeyAt(SDL_Scancode scancode) {
  if (auto key = InRun(scancode, SDL_SCANCODE_A, SDL_SCANCODE_Z, KeyboardKey::A)) return *key;
  if (auto key = InRun(scancode, SDL_SCANCODE_1, SDL_SCANCODE_9, KeyboardKey::Digit1)) return *key;
  if (auto key = InRun(scancode, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, KeyboardKey::Keypad1))
    return *key;
  if (auto key = InRun(scancode, SDL_SCANCODE_F2, SDL_SCANCODE_F10, KeyboardKey::F2)) return *key;
  for (const ScancodeKey& entry : kScancodeKeys) {
    if (entry.scancode == scancode) return entry.key;
  }
  return KeyboardKey::None;
}

KeyboardKey KeyboardKeyOf(SDL_Scancode scancode, SDL_Keycode keycode) {
  // A key code names the key's label: the character it types without Shift, or, with SDL's
  // scan code mark, a key that types none.
  const char32_t label = (keycode & SDLK_SCANCODE_MASK) != 0 ? 0 : static_cast<char32_t>(keycode);
  return ReadKeyboardKey(KeyboardKeyAt(scancode), label);
}

KeyRole KeyRoleForKey(const KeyBindings& bindings, SDL_Scancode scancode, SDL_Keycode keycode,
                      uint16_t modifiers) {
  return bindings.RoleOf(KeyboardKeyOf(scancode, keycode),
                         (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0);
}

namespace {

// Where the key the table calls `key` is on the player's keyboard: a letter where the layout
// prints it (where it prints it nowhere, at its place), any other key at its place.
SDL_Scancode ScancodeOf(KeyboardKey key) {
  const KeyboardKey a = KeyboardKey::A;
  if (key >= KeyboardKey::A && key <= KeyboardKey::Z) {
    const auto letter =
        static_cast<SDL_Keycode>('a' + (static_cast<int>(key) - static_cast<int>(a)));
    if (const SDL_Scancode at = SDL_GetScancodeFromKey(letter); at != SDL_SCANCODE_UNKNOWN) {
      return at;
    }
  }
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (KeyboardKeyAt(static_cast<SDL_Scancode>(scancode)) == key) {
      return static_cast<SDL_Scancode>(scancode);
    }
  }
  return SDL_SCANCODE_UNKNOWN;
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
        const SDL_Keysym& pressed = event.key.keysym;
        const bool down = event.type == SDL_KEYDOWN;
        const std::optional<WindowKey> window_key =
            down ? WindowKeyFor(pressed.scancode, pressed.sym, pressed.mod) : std::nullopt;
        // SDL stamps each key event with the window that had the keyboard focus at that moment.
        const KeyEvent key{KeyRoleForKey(bindings_, pressed.scancode, pressed.sym, pressed.mod),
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
  for (const KeyBindings::GameKeyBinding& bound : bindings_.game_keys()) {
    const SDL_Scancode scancode = ScancodeOf(bound.key);
    if (scancode == SDL_SCANCODE_UNKNOWN) continue;
    const bool known = state[scancode] != 0;
    const bool held = X11KeyHeld(window_, scancode).value_or(known);
    keys.SetHeld(bound.physical, held);
    // SDL passes on no release of a key it does not know is held: the system is asked.
    if (held && !known) unknown_held_.push_back({scancode, bound.physical});
  }
}

void SdlBackend::DeliverUnknownReleases(Keyboard& keys) {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  std::erase_if(unknown_held_, [&](const UnknownHeld& unknown) {
    // SDL heard it go down again, and will hear it go up.
    if (state[unknown.scancode] != 0) return true;
    if (X11KeyHeld(window_, unknown.scancode).value_or(false)) return false;
    keys.Physical(unknown.physical, false);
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

bool SdlBackend::PaceWait(const Core& core, uint32_t ms) {
  presenter_.PaceWait(core, *this, ms, !delivered_ && !waited_,
                      [this](uint32_t wait) { WaitForEvent(wait); });
  return false;
}

void SdlBackend::OnWindowKey(WindowKey key) {
  ActOnWindowKey(key, *this, on_change_);
}

}  // namespace vorlimba
