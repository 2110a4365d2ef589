// The key records behind KeyDown and KeyHeld, fed by the physical keys of a backend.
//
// Each of the game's four keys is held or not, and separately records that it went down since
// it was last queried. Every query clears that record, so a key tapped and released between
// two frames is seen exactly once, and only by KeyDown.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace vorlimba {

// The keys on a keyboard, a gamepad or a touch screen that stand for the game's keys. Return
// has two on the keyboard: the main key and the keypad's Enter. The gamepads' keys are held
// apart from the keyboard's, so letting go of the pad's Left leaves the keyboard's Left held;
// the window and the page merge all their pads into one set of pad keys. The browser page's
// touch screen has buttons of its own, held while any finger is on them.
enum class PhysicalKey : uint8_t {
  Return,
  KeypadEnter,
  Left,
  Right,
  Space,
  PadLeft,    // the D-pad or the left stick to the left
  PadRight,   // the D-pad or the left stick to the right
  PadFire,    // the south face button (A)
  PadStart,   // Start
  TouchLeft,  // the touch screen's three buttons under the playfield
  TouchFire,
  TouchRight,
  TouchField,  // a touch on the playfield itself, which starts a game
};

inline constexpr PhysicalKey kPhysicalKeys[] = {
    PhysicalKey::Return,    PhysicalKey::KeypadEnter, PhysicalKey::Left,
    PhysicalKey::Right,     PhysicalKey::Space,       PhysicalKey::PadLeft,
    PhysicalKey::PadRight,  PhysicalKey::PadFire,     PhysicalKey::PadStart,
    PhysicalKey::TouchLeft, PhysicalKey::TouchFire,   PhysicalKey::TouchRight,
    PhysicalKey::TouchField};

// The game key a physical key stands for.
constexpr Key GameKey(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::Return:
    case PhysicalKey::KeypadEnter:
    case PhysicalKey::PadStart:
    case PhysicalKey::TouchField:
      return Key::Return;
    case PhysicalKey::Left:
    case PhysicalKey::PadLeft:
    case PhysicalKey::TouchLeft:
      return Key::Left;
    case PhysicalKey::Right:
    case PhysicalKey::PadRight:
    case PhysicalKey::TouchRight:
      return Key::Right;
    case PhysicalKey::Space:
    case PhysicalKey::PadFire:
    case PhysicalKey::TouchFire:
      return Key::Space;
  }
  return Key::Return;
}

// Hears every change the game's keys go through, in the order they happen: each key that goes
// down (an auto-repeat is another down) and each held key that comes up. Together they replay
// the key records exactly: a key that goes down and up between two queries was tapped.
class KeyObserver {
 public:
  virtual void KeyChanged(Key key, bool down) = 0;

 protected:
  ~KeyObserver() = default;
};

class Keyboard {
 public:
  // Tells `observer` (null: no one) of every change from now on.
  void set_observer(KeyObserver* observer) { observer_ = observer; }

  // A physical key went down (auto-repeat included) or came up. A game key is held while any
  // of its physical keys is, and every key that goes down is recorded as pressed.
  void Physical(PhysicalKey key, bool down) {
    const uint16_t bit = PhysicalBit(key);
    const Key game_key = GameKey(key);
    if (down) {
      physical_held_ = static_cast<uint16_t>(physical_held_ | bit);
      Press(game_key);
      return;
    }
    physical_held_ = static_cast<uint16_t>(physical_held_ & ~bit);
    if (!AnyPhysicalHeld(game_key)) Release(game_key);
  }

  // The game key went down: held, and recorded as pressed.
  void Press(Key key) {
    State& s = state(key);
    s.held = true;
    s.pressed = true;
    Tell(key, true);
  }
  // The game key came up; the pressed record stays until the next query.
  void Release(Key key) {
    State& s = state(key);
    if (!s.held) return;
    s.held = false;
    Tell(key, false);
  }
  // Pressed and released between two queries: only the record is set. A held key that is
  // tapped stays held, as if it had gone down once more.
  void Tap(Key key) {
    State& s = state(key);
    s.pressed = true;
    Tell(key, true);
    if (!s.held) Tell(key, false);
  }
  // The window lost the keyboard focus: no key stays down.
  void ReleaseAll() {
    physical_held_ = 0;
    for (Key key : {Key::Return, Key::Left, Key::Right, Key::Space})
      Release(key);
  }

  bool Held(Key key) const { return states_[Index(key)].held; }

  bool QueryDown(Key key) {
    State& s = state(key);
    const bool down = s.held || s.pressed;
    s.pressed = false;
    return down;
  }
  bool QueryHeld(Key key) {
    State& s = state(key);
    s.pressed = false;
    return s.held;
  }

 private:
  struct State {
    bool held = false;
    bool pressed = false;
  };
  static constexpr uint16_t PhysicalBit(PhysicalKey key) {
    return static_cast<uint16_t>(1u << static_cast<unsigned>(key));
  }
  bool AnyPhysicalHeld(Key key) const {
    for (PhysicalKey k : kPhysicalKeys) {
      if (GameKey(k) == key && (physical_held_ & PhysicalBit(k)) != 0) return true;
    }
    return false;
  }
  static constexpr size_t Index(Key key) {
    switch (key) {
      case Key::Return:
        return 0;
      case Key::Space:
        return 1;
      case Key::Left:
        return 2;
      case Key::Right:
        return 3;
    }
    return 0;
  }
  State& state(Key key) { return states_[Index(key)]; }
  void Tell(Key key, bool down) {
    if (observer_ != nullptr) observer_->KeyChanged(key, down);
  }

  std::array<State, 4> states_{};
  uint16_t physical_held_ = 0;  // one bit a physical key
  KeyObserver* observer_ = nullptr;
};

}  // namespace vorlimba
