/*
 * Turns keyboard keys into the roles that TakeKey in key_input acts on. One name table, built on
 * first use, answers the name lookups and also decides which keys may be bound at all. The
 * KeyBindings constructor hands the keys out to jobs, then derives from them a list pairing
 * keyboard keys with the game's physical keys. RoleOf reads both results, so the order of its
 * tests settles what a key does when several rules could apply.
 */
#include "platform/key_bindings.h"

#include <algorithm>

#include "platform/key_input.h"

namespace vorlimba {

namespace {

char Lower(char c) {
  // Only ASCII capitals change, whatever the locale; any other byte passes through.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  // Passing both ends makes names of different lengths unequal, so a mere prefix does not match
  // and neither range is overrun.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

std::vector<NamedKeyboardKey> MakeNames() {
  // The names of the letters and the digits are themselves; the table's other names follow.
  static constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                  "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                  "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static constexpr std::string_view kKeypad[] = {"Keypad0", "Keypad1", "Keypad2", "Keypad3",
                                                 "Keypad4", "Keypad5", "Keypad6", "Keypad7",
                                                 "Keypad8", "Keypad9"};
  static constexpr std::string_view kKeypadShown[] = {"Kp 0", "Kp 1", "Kp 2", "Kp 3", "Kp 4",
                                                      "Kp 5", "Kp 6", "Kp 7", "Kp 8", "Kp 9"};
  static constexpr std::string_view kFunction[] = {"F2", "F3", "F4", "F5", "F6",
                                                   "F7", "F8", "F9", "F10"};
  std::vector<NamedKeyboardKey> names;
  // Steps through the enumerators by number, so each name array must follow KeyboardKey's order
  // without gaps: from(KeyboardKey::Digit0, 3) is Digit3.
  const auto from = [](KeyboardKey first, size_t i) {
    return static_cast<KeyboardKey>(static_cast<size_t>(first) + i);
  };
  for (size_t i = 0; i < std::size(kLetters); ++i)
    names.push_back({from(KeyboardKey::A, i), kLetters[i], kLetters[i]});
  for (size_t i = 0; i < std::size(kDigits); ++i)
    names.push_back({from(KeyboardKey::Digit0, i), kDigits[i], kDigits[i]});
  // The settings name and the shown name share the index i, so the two keypad arrays must stay
  // parallel and equally long.
  for (size_t i = 0; i < std::size(kKeypad); ++i)
    names.push_back({from(KeyboardKey::Keypad0, i), kKeypad[i], kKeypadShown[i]});
  // kFunction keeps "F9" although it is skipped, because the index is also the offset from F2: i =
  // 8 must give F10.
  for (size_t i = 0; i < std::size(kFunction); ++i) {
    // F9 saves a clip, the platform's own as F12 is.
    if (from(KeyboardKey::F2, i) == KeyboardKey::F9) continue;
    names.push_back({from(KeyboardKey::F2, i), kFunction[i], kFunction[i]});
  }
  const NamedKeyboardKey others[] = {
      {KeyboardKey::Left, "Left", "Left"},
      {KeyboardKey::Right, "Right", "Right"},
      {KeyboardKey::Up, "Up", "Up"},
      {KeyboardKey::Down, "Down", "Down"},
      {KeyboardKey::Space, "Space", "Space"},
      {KeyboardKey::Return, "Return", "Return"},
      {KeyboardKey::KeypadEnter, "KeypadEnter", "Kp Enter"},
      {KeyboardKey::Escape, "Escape", "Esc"},
      {KeyboardKey::Pause, "Pause", "Pause"},
      {KeyboardKey::Tab, "Tab", "Tab"},
      {KeyboardKey::Backspace, "Backspace", "Backspace"},
      {KeyboardKey::Insert, "Insert", "Ins"},
      {KeyboardKey::Delete, "Delete", "Del"},
      {KeyboardKey::Home, "Home", "Home"},
      {KeyboardKey::End, "End", "End"},
      {KeyboardKey::PageUp, "PageUp", "PgUp"},
      {KeyboardKey::PageDown, "PageDown", "PgDn"},
      {KeyboardKey::LeftShift, "LeftShift", "L Shift"},
      {KeyboardKey::RightShift, "RightShift", "R Shift"},
      {KeyboardKey::LeftCtrl, "LeftCtrl", "L Ctrl"},
      {KeyboardKey::RightCtrl, "RightCtrl", "R Ctrl"},
  };
  names.insert(names.end(), std::begin(others), std::end(others));
  return names;
}

bool IsLetter(KeyboardKey key) {
  // Holds only while A to Z stay one unbroken run in the enum.
  return key >= KeyboardKey::A && key <= KeyboardKey::Z;
}

// Which game key each job presses; none for the platform's own jobs.
std::optional<Key> GameKeyOf(KeyAction action) {
  switch (action) {
    case KeyAction::Left:
      return Key::Left;
    case KeyAction::Right:
      return Key::Right;
    case KeyAction::Fire:
      return Key::Space;
    case KeyAction::Start:
      return Key::Return;
    case KeyAction::Pause:
    case KeyAction::Mute:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<NamedKeyboardKey>& KeyboardKeyNames() {
  // Built once and never changed afterwards, so the reference and the views into string literals
  // stay valid for callers to keep.
  static const std::vector<NamedKeyboardKey> names = MakeNames();
  return names;
}

std::optional<KeyboardKey> KeyboardKeyNamed(std::string_view name) {
  for (const NamedKeyboardKey& entry : KeyboardKeyNames()) {
    if (SameName(entry.name, name)) return entry.key;
  }
  return std::nullopt;
}

std::string_view KeyboardKeyName(KeyboardKey key) {
  for (const NamedKeyboardKey& entry : KeyboardKeyNames()) {
    if (entry.key == key) return entry.name;
  }
  // The constructor takes an empty name to mean that a key cannot be bound; None, F1, F9 and F12
  // end up here.
  return {};
}

std::string_view KeyboardKeyShown(KeyboardKey key) {
  for (const NamedKeyboardKey& entry : KeyboardKeyNames()) {
    if (entry.key == key) return entry.shown;
  }
  return {};
}

KeyboardKey LetterKey(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c < U'A' || c > U'Z') return KeyboardKey::None;
  // Counts on from A: 'm' is first raised to 'M', which is 12 past 'A', giving KeyboardKey::M.
  return static_cast<KeyboardKey>(static_cast<unsigned>(KeyboardKey::A) + (c - U'A'));
}

KeyboardKey ReadKeyboardKey(KeyboardKey place, char32_t label) {
  // The label is tried first, so a key at Q's place labelled 'a' is A, and even a place of None
  // becomes a letter if its label is one.
  if (const KeyboardKey letter = LetterKey(label); letter != KeyboardKey::None) return letter;
  // At M's place, a label of ',' gives None, while 0 or a Cyrillic letter (0x80 or above) gives M.
  if (IsLetter(place)) return label == 0 || label >= 0x80 ? place : KeyboardKey::None;
  return place;
}

std::string_view KeyActionName(KeyAction action) {
  switch (action) {
    case KeyAction::Left:
      return "left";
    case KeyAction::Right:
      return "right";
    case KeyAction::Fire:
      return "fire";
    case KeyAction::Start:
      return "start";
    case KeyAction::Pause:
      return "pause";
    case KeyAction::Mute:
      return "mute";
  }
  return {};
}

const std::vector<KeyboardKey>& KeyBindings::Defaults(KeyAction action) {
  // Rows are found by the action's number, so they must stand in KeyAction's order.
  static const std::array<std::vector<KeyboardKey>, kKeyActionCount> defaults = {{
      {KeyboardKey::Left},
      {KeyboardKey::Right},
      {KeyboardKey::Space},
      {KeyboardKey::Return, KeyboardKey::KeypadEnter},
      {KeyboardKey::P, KeyboardKey::Pause, KeyboardKey::Escape},
      {KeyboardKey::M},
  }};
  return defaults[static_cast<size_t>(action)];
}

KeyBindings::KeyBindings(const ChosenKeys& chosen) {
  // The player's choices first, then the defaults of the jobs left as they were, without the
  // keys the player gave some other job.
  std::vector<KeyboardKey> taken;
  // Both passes share `taken`, so the first job to bind a key keeps it. A job can end up with no
  // keys: if Fire is given the Left arrow and Left is not chosen, Left's only default is already
  // gone.
  const auto bind = [&](KeyAction action, const std::vector<KeyboardKey>& keys) {
    std::vector<KeyboardKey>& bound = keys_[static_cast<size_t>(action)];
    for (const KeyboardKey key : keys) {
      // The limit counts keys actually bound, so skipped ones use up no place. It also keeps the
      // index passed to KeyboardSlot below within its four-entry arrays.
      if (bound.size() == kMaxKeysEach) break;
      if (key == KeyboardKey::None || KeyboardKeyName(key).empty()) continue;
      if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
      taken.push_back(key);
      bound.push_back(key);
    }
  };
  for (const KeyAction action : kKeyActions) {
    // A list that is present but empty counts as a choice: the job gets no keys, and the second
    // pass does not restore its defaults.
    if (const auto& keys = chosen[static_cast<size_t>(action)]) bind(action, *keys);
  }
  for (const KeyAction action : kKeyActions) {
    if (!chosen[static_cast<size_t>(action)]) bind(action, Defaults(action));
  }
  // Must run after both passes, when the key lists are final. The slot follows a key's position in
  // its list, not its identity: if KeypadEnter is the only Start key, it becomes
  // PhysicalKey::Return.
  for (const KeyAction action : kKeyActions) {
    const std::optional<Key> game = GameKeyOf(action);
    if (!game) continue;
    const std::vector<KeyboardKey>& keys = Keys(action);
    for (size_t n = 0; n < keys.size(); ++n)
      game_keys_.push_back({keys[n], KeyboardSlot(*game, n)});
  }
}

KeyRole KeyBindings::RoleOf(KeyboardKey key, bool command) const {
  // These three come before any binding is looked at, so their roles are fixed.
  if (key == KeyboardKey::F1) return KeyRole::Of(PlatformKey::Help);
  if (key == KeyboardKey::F12) return KeyRole::Of(PlatformKey::Screenshot);
  if (key == KeyboardKey::F9) return KeyRole::Of(PlatformKey::Clip);
  if (key == KeyboardKey::None) return KeyRole::Other();
  // The game's keys come before the platform's: Escape bound to Fire fires and no longer opens the
  // menu, and Up bound to Left moves left.
  for (const GameKeyBinding& bound : game_keys_) {
    if (bound.key == key) return KeyRole::Of(bound.physical);
  }
  const auto does = [&](KeyAction action) {
    const std::vector<KeyboardKey>& keys = Keys(action);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  const bool mutes = does(KeyAction::Mute);
  // Escape pauses a game and opens the menu on the title whatever the pause keys are, so that
  // the menu (and its Quit) can always be reached; the arrows up and down move through it.
  if (key == KeyboardKey::Escape && !mutes) return KeyRole::Of(PlatformKey::Escape);
  if (does(KeyAction::Pause)) return KeyRole::Of(PlatformKey::Pause);
  // With `command` held the answer is Other, which TakeKey reports as NotOurs, leaving the
  // combination to the system.
  if (mutes) return command ? KeyRole::Other() : KeyRole::Mute();
  // Reached only when no job has the key, so binding Up or Down to a job takes it away from the
  // menu.
  if (key == KeyboardKey::Up) return KeyRole::Of(PlatformKey::Up);
  if (key == KeyboardKey::Down) return KeyRole::Of(PlatformKey::Down);
  return KeyRole::Other();
}

std::string ShownKeys(const KeyBindings& bindings, KeyAction action) {
  const std::vector<KeyboardKey>& keys = bindings.Keys(action);
  // Looks through the whole list first, so KeypadEnter is dropped even when it stands before
  // Return; without Return it is shown as "Kp Enter". The default Start keys give just "Return",
  // the default Pause keys "P, Pause, Esc".
  const bool has_return = std::find(keys.begin(), keys.end(), KeyboardKey::Return) != keys.end();
  std::string shown;
  for (const KeyboardKey key : keys) {
    if (key == KeyboardKey::KeypadEnter && has_return) continue;
    if (!shown.empty()) shown += ", ";
    shown += KeyboardKeyShown(key);
  }
  return shown;
}

}  // namespace vorlimba
