// Windows' keyboard messages in the game's terms. Keys are known by their scan code, the place
// on the keyboard, whatever the layout prints on them; the window's own keys also answer to
// the character the layout prints, so Ctrl+Plus works on every layout.
//
// Plain C++ on purpose: the tables are tested on every system the project builds on.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/key_bindings.h"
#include "platform/key_input.h"
#include "platform/window/window_size.h"

namespace vorlimba::win32 {

// What a WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP message says of its key.
struct KeyMessage {
  uint16_t scan_code = 0;    // bits 16-23 of lParam: the key's place (scan code set 1)
  bool extended = false;     // bit 24: the E0-prefixed twin (keypad Enter, the arrow keys)
  uint16_t virtual_key = 0;  // wParam: the key as the layout names it
  char32_t printed = 0;      // the character the layout prints on the key, 0 for none
  bool ctrl = false;         // a Ctrl key was held
  bool alt = false;          // bit 29: an Alt key was held
};

// Reads a key message's lParam and wParam; `printed`, `ctrl` are the caller's to fill.
KeyMessage ReadKeyMessage(uint64_t wparam, int64_t lparam);

// Which key of the table of names a key is: a letter by the virtual key the layout gives it
// (the letter it prints), every other key by its place, the scan code (the main Return and the
// keypad's Enter share one, told apart by the extended flag, as the arrows are from the
// keypad's 4 and 6); see ReadKeyboardKey.
KeyboardKey KeyboardKeyOf(const KeyMessage& key);

// What a key is to the platform as `bindings` bind the keys: by default the game's Return,
// keypad Enter, the arrow keys Left and Right, and Space; P, Pause and Escape pause, F1 shows
// the help card, F12 takes a screenshot; M without Ctrl or Alt mutes and unmutes the sound.
KeyRole KeyRoleFor(const KeyBindings& bindings, const KeyMessage& key);

// The virtual key GetAsyncKeyState knows `key` by; 0 for one without its own (the keypad's
// Enter, which is Return's).
uint16_t VirtualKeyOf(KeyboardKey key);

// The window's own key a key going down is: F11, Alt with either Return, and with Ctrl held
// the keypad's Plus and Minus, the keys where a US keyboard has = (Plus is Shift+=) and -, and
// any key the layout prints + = or - on. None of these reaches the game.
std::optional<WindowKey> WindowKeyFor(const KeyMessage& key);

}  // namespace vorlimba::win32
