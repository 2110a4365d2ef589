// The key records behind KeyDown and KeyHeld.
//
// Each key has a state word: its top bit is set while the key is held, its low bit records
// that the key went down since the key was last queried. Every query clears the record, so a
// key tapped and released between two frames is seen exactly once, and only by KeyDown.
#pragma once

#include <array>

#include "platform/platform.h"

namespace vorlimba {

class Keyboard {
 public:
  // The key went down (auto-repeat included): held, and recorded as pressed.
  void Press(Key key) {
    State& s = state(key);
    s.held = true;
    s.pressed = true;
  }
  // The key came up; the pressed record stays until the next query.
  void Release(Key key) { state(key).held = false; }
  // Pressed and released between two queries: only the record is set.
  void Tap(Key key) { state(key).pressed = true; }
  // The window lost the keyboard focus: no key stays down.
  void ReleaseAll() {
    for (State& s : states_)
      s.held = false;
  }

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
  State& state(Key key) {
    switch (key) {
      case Key::Return:
        return states_[0];
      case Key::Space:
        return states_[1];
      case Key::Left:
        return states_[2];
      case Key::Right:
        return states_[3];
    }
    return states_[0];
  }
  std::array<State, 4> states_{};
};

}  // namespace vorlimba
