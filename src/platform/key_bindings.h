// The keyboard's keys by name, and which of the program's jobs each does: the one table every
// backend reads its keys through, and the settings file's [keys] section rebinds.
//
// A backend knows each key by its place on the keyboard (named as on a US keyboard) and by the
// label the player's layout prints on it. Letters count by their label, so that M mutes on
// the key that says M on a French keyboard too; a layout of another script, which prints no
// Latin letter on its letter keys, has them by their place. Every other key (the arrows,
// Space, Return, the digits, the keypad, ...) counts by its place, as the game's keys always
// have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace vorlimba {

struct KeyRole;

// A key of the keyboard that the program knows by name.
enum class KeyboardKey : uint8_t {
  None,
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  F2, F3, F4, F5, F6, F7, F8, F9, F10,
  // clang-format on
  Left,
  Right,
  Up,
  Down,
  Space,
  Return,
  KeypadEnter,
  Escape,
  Pause,
  Tab,
  Backspace,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  // The platform's own, which no binding takes: the help card and the screenshot (and F9, the
  // clip, among the function keys above).
  F1,
  F12,
};

// The names of the keys that may be bound, as the settings file spells them (capitals or small
// letters alike), and as the help card shows them.
struct NamedKeyboardKey {
  KeyboardKey key;
  std::string_view name;   // in the settings file
  std::string_view shown;  // on the help card
};
const std::vector<NamedKeyboardKey>& KeyboardKeyNames();

// The key `name` names (capitals or small letters alike); none for any other name.
std::optional<KeyboardKey> KeyboardKeyNamed(std::string_view name);
// How the settings file and the help card name `key`; empty for a key no binding takes.
std::string_view KeyboardKeyName(KeyboardKey key);
std::string_view KeyboardKeyShown(KeyboardKey key);

// The letter key A..Z of a character (either case); None for any other.
KeyboardKey LetterKey(char32_t c);

// Which key a key of the keyboard is, from its `place` (its name on a US keyboard, None for a
// key the table does not have) and its `label`, the character the layout prints on it (0 for
// none): the letter of a Latin letter's label; the place of a letter key whose label is no
// character of ASCII (another script's letter); otherwise the place, unless that is a letter's
// place whose label is something else (the "," that a French keyboard has where a US one has
// M is no M).
KeyboardKey ReadKeyboardKey(KeyboardKey place, char32_t label);

// The jobs a player may bind keys to, as the settings file's [keys] section names them.
enum class KeyAction : uint8_t { Left, Right, Fire, Start, Pause, Mute };
inline constexpr size_t kKeyActionCount = 6;
inline constexpr std::array<KeyAction, kKeyActionCount> kKeyActions = {
    KeyAction::Left,  KeyAction::Right, KeyAction::Fire,
    KeyAction::Start, KeyAction::Pause, KeyAction::Mute};
std::string_view KeyActionName(KeyAction action);

// How many keys one job may have: each of the game's keys holds a physical key for each.
inline constexpr size_t kMaxKeysEach = kKeyboardSlotsEach;

// The keys of each job, as a player chose them (none: the defaults).
using ChosenKeys = std::array<std::optional<std::vector<KeyboardKey>>, kKeyActionCount>;

// Which key does which job: the defaults (the arrows, Space, Return and the keypad's Enter;
// P, Pause and Escape to pause; M to mute), or a player's choice in their place. A key a
// player bound to one job does no other: where it is also another job's default, that job
// keeps its other defaults.
class KeyBindings {
 public:
  KeyBindings() : KeyBindings(ChosenKeys{}) {}
  // `chosen`'s keys, each job's at most kMaxKeysEach (the rest are left out); a key chosen for
  // two jobs does the first's.
  explicit KeyBindings(const ChosenKeys& chosen);

  static const std::vector<KeyboardKey>& Defaults(KeyAction action);

  // The keys that do `action`, in the order chosen.
  const std::vector<KeyboardKey>& Keys(KeyAction action) const {
    return keys_[static_cast<size_t>(action)];
  }

  // What `key` is to the platform. `command`: Ctrl, Alt or a system key is held, which makes
  // the mute key no key of ours (Ctrl+M is some other program's).
  KeyRole RoleOf(KeyboardKey key, bool command = false) const;

  // The keyboard's keys that stand for the game's keys, each with the physical key it is.
  struct GameKeyBinding {
    KeyboardKey key;
    PhysicalKey physical;
  };
  const std::vector<GameKeyBinding>& game_keys() const { return game_keys_; }

  bool operator==(const KeyBindings& other) const { return keys_ == other.keys_; }

 private:
  std::array<std::vector<KeyboardKey>, kKeyActionCount> keys_;
  std::vector<GameKeyBinding> game_keys_;
};

// The keys of `action` as the help card lists them: their shown names, joined by ", " (the
// keypad's Enter goes unsaid beside Return, which it doubles).
std::string ShownKeys(const KeyBindings& bindings, KeyAction action);

}  // namespace vorlimba
