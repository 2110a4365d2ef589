// The keys of a backend in the platform's terms: the physical keys on a keyboard, a gamepad or a
// touch screen, the game's key records behind KeyDown and KeyHeld, and the platform's own keys.
//
// Each of the game's four keys is held or not, and separately records that it went down since
// it was last queried. Every query clears that record, so a key tapped and released between
// two frames is seen exactly once, and only by KeyDown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vorlimba {

// The keys on a keyboard, a gamepad or a touch screen that stand for the game's keys. On the
// keyboard each game key may have up to four keys (see key_bindings.h), each a physical key of
// its own: the first ones are named after the keys they are unless a player rebinds them
// (Return has two: the main key and the keypad's Enter), the others by their number. The
// gamepads' keys are held apart from the keyboard's, so letting go of the pad's Left leaves
// the keyboard's Left held; the window and the page merge all their pads into one set of pad
// keys. The browser page's touch screen has buttons of its own, held while any finger is on
// them.
enum class PhysicalKey : uint8_t {
  Return,       // the first key that starts a game
  KeypadEnter,  // the second
  Left,         // the first key that moves left
  Right,        // the first key that moves right
  Space,        // the first key that fires
  PadLeft,      // the D-pad or the left stick to the left
  PadRight,     // the D-pad or the left stick to the right
  PadFire,      // the south face button (A)
  PadStart,     // Start
  TouchLeft,    // the touch screen's three buttons under the playfield
  TouchFire,
  TouchRight,
  TouchField,  // a touch on the playfield itself, which starts a game
  // The keyboard's further keys of each game key, by their number.
  Start3,
  Start4,
  Left2,
  Left3,
  Left4,
  Right2,
  Right3,
  Right4,
  Fire2,
  Fire3,
  Fire4,
};

inline constexpr PhysicalKey kPhysicalKeys[] = {
    PhysicalKey::Return,     PhysicalKey::KeypadEnter, PhysicalKey::Left,
    PhysicalKey::Right,      PhysicalKey::Space,       PhysicalKey::PadLeft,
    PhysicalKey::PadRight,   PhysicalKey::PadFire,     PhysicalKey::PadStart,
    PhysicalKey::TouchLeft,  PhysicalKey::TouchFire,   PhysicalKey::TouchRight,
    PhysicalKey::TouchField, PhysicalKey::Start3,      PhysicalKey::Start4,
    PhysicalKey::Left2,      PhysicalKey::Left3,       PhysicalKey::Left4,
    PhysicalKey::Right2,     PhysicalKey::Right3,      PhysicalKey::Right4,
    PhysicalKey::Fire2,      PhysicalKey::Fire3,       PhysicalKey::Fire4};

// How many of the keyboard's keys each game key may have.
inline constexpr size_t kKeyboardSlotsEach = 4;

// The keyboard's physical key that is the `n`th (from 0, below kKeyboardSlotsEach) key of the
// game key `key`.
constexpr PhysicalKey KeyboardSlot(Key key, size_t n) {
  constexpr PhysicalKey kStart[] = {PhysicalKey::Return, PhysicalKey::KeypadEnter,
                                    PhysicalKey::Start3, PhysicalKey::Start4};
  constexpr PhysicalKey kLeft[] = {PhysicalKey::Left, PhysicalKey::Left2, PhysicalKey::Left3,
                                   PhysicalKey::Left4};
  constexpr PhysicalKey kRight[] = {PhysicalKey::Right, PhysicalKey::Right2, PhysicalKey::Right3,
                                    PhysicalKey::Right4};
  constexpr PhysicalKey kFire[] = {PhysicalKey::Space, PhysicalKey::Fire2, PhysicalKey::Fire3,
                                   PhysicalKey::Fire4};
  switch (key) {
    case Key::Return:
      return kStart[n];
    case Key::Left:
      return kLeft[n];
    case Key::Right:
      return kRight[n];
    case Key::Space:
      return kFire[n];
  }
  return PhysicalKey::Return;
}

// The game key a physical key stands for.
constexpr Key GameKey(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::Return:
    case PhysicalKey::KeypadEnter:
    case PhysicalKey::PadStart:
    case PhysicalKey::TouchField:
    case PhysicalKey::Start3:
    case PhysicalKey::Start4:
      return Key::Return;
    case PhysicalKey::Left:
    case PhysicalKey::PadLeft:
    case PhysicalKey::TouchLeft:
    case PhysicalKey::Left2:
    case PhysicalKey::Left3:
    case PhysicalKey::Left4:
      return Key::Left;
    case PhysicalKey::Right:
    case PhysicalKey::PadRight:
    case PhysicalKey::TouchRight:
    case PhysicalKey::Right2:
    case PhysicalKey::Right3:
    case PhysicalKey::Right4:
      return Key::Right;
    case PhysicalKey::Space:
    case PhysicalKey::PadFire:
    case PhysicalKey::TouchFire:
    case PhysicalKey::Fire2:
    case PhysicalKey::Fire3:
    case PhysicalKey::Fire4:
      return Key::Space;
  }
  return Key::Return;
}

// The game's keys as the key script and a recording spell them.
inline constexpr std::array<std::pair<Key, std::string_view>, 4> kKeyNames = {{
    {Key::Return, "Return"},
    {Key::Left, "Left"},
    {Key::Right, "Right"},
    {Key::Space, "Space"},
}};

constexpr std::string_view KeyName(Key key) {
  for (const auto& [named, name] : kKeyNames) {
    if (named == key) return name;
  }
  return {};
}

// The key spelled `name` exactly; none for any other spelling.
constexpr std::optional<Key> KeyFromName(std::string_view name) {
  for (const auto& [key, spelled] : kKeyNames) {
    if (spelled == name) return key;
  }
  return std::nullopt;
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

// The keys the platform answers itself, which the game never sees: pausing (P, Pause, and a
// gamepad's Start during a game), Escape (which pauses a game too, and opens the menu on the
// title), the help card (F1), screenshots (F12), clips (F9), and Up and Down (the keyboard's
// and a pad's D-pad), which move through the pause menu. Any other key that the game does not
// use is Other: it still closes the help card.
enum class PlatformKey : uint8_t { Pause, Escape, Help, Screenshot, Clip, Up, Down, Other };

// What a key does in the pause menu: Up and Down move through it, Left and Right change the
// value of the item chosen, Choose (Return or Space, a pad's south button) acts on it. Tap is
// a finger's tap on the card, where a touch screen has one: it acts on what it hits.
enum class MenuKey : uint8_t { Up, Down, Left, Right, Choose, Tap };

// A point on the playfield, in its pixels from its top-left corner.
struct FieldPoint {
  int x = 0;
  int y = 0;

  bool operator==(const FieldPoint&) const = default;
};

// A key that went down while the menu may hear it: which, the physical key it came from (none
// for Up and Down, and for a tap), whether it is the key's auto-repeat, and where a tap was.
struct MenuPress {
  MenuKey key = MenuKey::Choose;
  std::optional<PhysicalKey> from;
  bool repeat = false;
  FieldPoint at{};  // Tap

  bool operator==(const MenuPress&) const = default;
};

// The menu's key for a physical key going down: the keys of the game's Left and Right change
// a value, those of Return and Space choose, but for a pad's Start (which goes back) and a
// touch on the playfield (which plays on); none for those.
constexpr std::optional<MenuKey> MenuKeyFor(PhysicalKey key) {
  if (key == PhysicalKey::PadStart || key == PhysicalKey::TouchField) return std::nullopt;
  switch (GameKey(key)) {
    case Key::Left:
      return MenuKey::Left;
    case Key::Right:
      return MenuKey::Right;
    case Key::Return:
    case Key::Space:
      return MenuKey::Choose;
  }
  return std::nullopt;
}

// What the platform's own keys and the window did since they were last taken.
struct PlatformInput {
  bool pause = false;   // P, Pause, Escape, or a gamepad's Start during a game
  bool escape = false;  // Escape, which also opens the menu on the title
  bool help = false;
  bool screenshot = false;
  bool clip = false;
  bool any_key = false;         // some key or button went down, the game's or the platform's
  bool focus_lost = false;      // the window lost the keyboard focus or was minimised
  std::vector<MenuPress> menu;  // the keys the menu hears, in the order they went down
};

// The platform's own keys, gathered between two takes by the core.
class PlatformKeys {
 public:
  // One of the platform's own keys went down.
  void Press(PlatformKey key) {
    input_.any_key = true;
    switch (key) {
      case PlatformKey::Pause:
        input_.pause = true;
        break;
      case PlatformKey::Escape:
        input_.pause = true;
        input_.escape = true;
        break;
      case PlatformKey::Up:
        input_.menu.push_back({MenuKey::Up, std::nullopt, false});
        break;
      case PlatformKey::Down:
        input_.menu.push_back({MenuKey::Down, std::nullopt, false});
        break;
      case PlatformKey::Help:
        input_.help = true;
        break;
      case PlatformKey::Screenshot:
        input_.screenshot = true;
        break;
      case PlatformKey::Clip:
        input_.clip = true;
        break;
      case PlatformKey::Other:
        break;
    }
  }
  // One of the game's keys went down: it too closes the help card, and the menu may hear it.
  void AnyKey() { input_.any_key = true; }
  void GameKeyDown(PhysicalKey key, bool repeat) {
    input_.any_key = true;
    if (const std::optional<MenuKey> menu = MenuKeyFor(key))
      input_.menu.push_back({*menu, key, repeat});
  }
  void FocusLost() { input_.focus_lost = true; }
  // A finger tapped the card over the playfield at `at`: the menu hears it, and like any key
  // it closes the help card.
  void CardTap(FieldPoint at) {
    input_.any_key = true;
    input_.menu.push_back({MenuKey::Tap, std::nullopt, false, at});
  }
  // What the platform's keys did since the last call.
  PlatformInput Take() { return std::exchange(input_, PlatformInput{}); }

 private:
  PlatformInput input_;
};

// The game's key records: each of the game's four keys is held or not, and separately records
// that it went down since it was last queried.
class GameKeys {
 public:
  // Tells `observer` (null: no one) of every change from now on.
  void set_observer(KeyObserver* observer) { observer_ = observer; }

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
  KeyObserver* observer_ = nullptr;
};

// Where a backend hands its key changes: the core's keyboard at once (Keyboard), or a queue
// that hands them to it at the next delivery (InputQueue).
class KeySink {
 public:
  // A physical key went down (auto-repeat included) or came up.
  virtual void Physical(PhysicalKey key, bool down) = 0;
  // One of the platform's own keys went down.
  virtual void PlatformPress(PlatformKey key) = 0;
  // The window lost the keyboard focus: no key stays down, and a game pauses.
  virtual void LoseFocus() = 0;
  // A finger tapped the card shown over the playfield (the pause card) at `at`: the menu
  // acts on what it hits, and the game never hears of it.
  virtual void CardTap(FieldPoint at) = 0;

 protected:
  ~KeySink() = default;
};

// The physical keys of a backend, turned into the game's key records (which it is) and the
// platform's own keys (which it gathers): a game key is held while any of its physical keys is.
class Keyboard final : public KeySink, public GameKeys {
 public:
  Keyboard() = default;
  // A keyboard that starts with the physical keys `other` holds held, and no records: where a
  // pause sends the keys, so that the game's records stay as they were.
  static Keyboard HoldingAs(const Keyboard& other) {
    Keyboard keys;
    keys.physical_held_ = other.physical_held_;
    keys.swallowed_ = other.swallowed_;
    keys.start_pauses_ = other.start_pauses_;
    return keys;
  }

  // Whether a gamepad's Start pauses (during a game) instead of being Return (on the title).
  void set_start_pauses(bool pauses) { start_pauses_ = pauses; }

  // A physical key went down (auto-repeat included) or came up. A game key is held while any
  // of its physical keys is, and every key that goes down is recorded as pressed.
  void Physical(PhysicalKey key, bool down) override {
    const uint32_t bit = PhysicalBit(key);
    const Key game_key = GameKey(key);
    if ((swallowed_ & bit) != 0) {
      // Held since it closed the help card: its repeats are not new presses.
      if (!down) swallowed_ = static_cast<uint32_t>(swallowed_ & ~bit);
      return;
    }
    if (down) platform_.GameKeyDown(key, (physical_held_ & bit) != 0);
    if (down && key == PhysicalKey::PadStart && start_pauses_) {
      // Start pauses a game: the game does not see it go down, nor, since it holds nothing,
      // come up.
      platform_.Press(PlatformKey::Pause);
      return;
    }
    if (down) {
      physical_held_ = static_cast<uint32_t>(physical_held_ | bit);
      Press(game_key);
      return;
    }
    physical_held_ = static_cast<uint32_t>(physical_held_ & ~bit);
    taken_ = static_cast<uint32_t>(taken_ & ~bit);
    if (!AnyPhysicalHeld(game_key)) Release(game_key);
  }

  // The platform acted on `key`'s press (the pause menu did): held when the pause ends, it does
  // not reach the game as pressed, and counts again only once it has come up and gone down anew.
  void Take(PhysicalKey key) {
    if ((physical_held_ & PhysicalBit(key)) != 0)
      taken_ = static_cast<uint32_t>(taken_ | PhysicalBit(key));
  }
  // The same for every key held now (the one that closed the help card among them).
  void TakeHeld() { taken_ = physical_held_; }

  // The system says the keyboard's `key` is held now (or not), whatever its events said: only
  // what is held changes, and a key held then counts as pressed once the pause ends (see
  // ResumeFrom).
  void SetHeld(PhysicalKey key, bool held) {
    const uint32_t bit = PhysicalBit(key);
    physical_held_ = static_cast<uint32_t>(held ? physical_held_ | bit : physical_held_ & ~bit);
    if (!held) {
      swallowed_ = static_cast<uint32_t>(swallowed_ & ~bit);
      taken_ = static_cast<uint32_t>(taken_ & ~bit);
    }
  }

  // The window lost the keyboard focus: no key stays down.
  void ReleaseAll() {
    physical_held_ = 0;
    swallowed_ = 0;
    taken_ = 0;
    for (Key key : {Key::Return, Key::Left, Key::Right, Key::Space})
      Release(key);
  }
  // The same, told as a focus loss, which pauses a game.
  void LoseFocus() override {
    ReleaseAll();
    platform_.FocusLost();
  }

  // One of the platform's own keys went down.
  void PlatformPress(PlatformKey key) override { platform_.Press(key); }
  void CardTap(FieldPoint at) override { platform_.CardTap(at); }
  // What the platform's keys did since the last call.
  PlatformInput TakePlatformInput() { return platform_.Take(); }

  // The end of a pause, whose keys went to `during`: the physical keys held now are the ones it
  // holds. With `press_held`, the game sees the keys then held as just pressed, and every other
  // key as let go, but for the keys the platform took (see Take); without, the game sees no key
  // held (a key that closed the help card on the title must not start a game). A key held and
  // not seen counts again only once it has come up and gone down anew. Whatever was pressed
  // and let go during the pause is forgotten.
  void ResumeFrom(const Keyboard& during, bool press_held) {
    const auto taken = static_cast<uint32_t>(during.physical_held_ & during.taken_);
    physical_held_ = press_held ? static_cast<uint32_t>(during.physical_held_ & ~taken) : 0;
    swallowed_ =
        press_held ? static_cast<uint32_t>(during.swallowed_ | taken) : during.physical_held_;
    taken_ = 0;
    for (Key key : {Key::Return, Key::Left, Key::Right, Key::Space}) {
      if (AnyPhysicalHeld(key)) {
        Press(key);
      } else {
        Release(key);
      }
    }
  }

 private:
  static constexpr uint32_t PhysicalBit(PhysicalKey key) {
    return static_cast<uint32_t>(1u << static_cast<unsigned>(key));
  }
  bool AnyPhysicalHeld(Key key) const {
    for (PhysicalKey k : kPhysicalKeys) {
      if (GameKey(k) == key && (physical_held_ & PhysicalBit(k)) != 0) return true;
    }
    return false;
  }

  uint32_t physical_held_ = 0;  // one bit a physical key
  uint32_t swallowed_ = 0;      // keys held through the help card's close, until they come up
  uint32_t taken_ = 0;          // keys held whose press the platform acted on (see Take)
  bool start_pauses_ = false;
  PlatformKeys platform_;
};

}  // namespace vorlimba
