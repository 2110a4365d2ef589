#include "platform/web/input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/playfield.h"

namespace vorlimba {

namespace {

// The DOM's codes of the keys of the table of names, by their place; the letters, digits, keypad
// digits and function keys are named by a rule of their own (KeyA, Digit1, Numpad1, F2).
struct CodeKey {
  std::string_view code;
  KeyboardKey key;
};
constexpr std::array<CodeKey, 23> kCodeKeys = {{
    {"F1", KeyboardKey::F1},
    {"F12", KeyboardKey::F12},
    {"ArrowLeft", KeyboardKey::Left},
    {"ArrowRight", KeyboardKey::Right},
    {"ArrowUp", KeyboardKey::Up},
    {"ArrowDown", KeyboardKey::Down},
    {"Space", KeyboardKey::Space},
    {"Enter", KeyboardKey::Return},
    {"NumpadEnter", KeyboardKey::KeypadEnter},
    {"Escape", KeyboardKey::Escape},
    {"Pause", KeyboardKey::Pause},
    {"Tab", KeyboardKey::Tab},
    {"Backspace", KeyboardKey::Backspace},
    {"Insert", KeyboardKey::Insert},
    {"Delete", KeyboardKey::Delete},
    {"Home", KeyboardKey::Home},
    {"End", KeyboardKey::End},
    {"PageUp", KeyboardKey::PageUp},
    {"PageDown", KeyboardKey::PageDown},
    {"ShiftLeft", KeyboardKey::LeftShift},
    {"ShiftRight", KeyboardKey::RightShift},
    {"ControlLeft", KeyboardKey::LeftCtrl},
    {"ControlRight", KeyboardKey::RightCtrl},
}};

// The key of a code `prefix` + one character from `first`: KeyA..KeyZ, Digit0..Digit9, ...
std::optional<KeyboardKey> Numbered(std::string_view code, std::string_view prefix, char first,
                                    char last, KeyboardKey from) {
  if (code.size() != prefix.size() + 1 || !code.starts_with(prefix)) return std::nullopt;
  const char c = code.back();
  if (c < first || c > last) return std::nullopt;
  return static_cast<KeyboardKey>(static_cast<int>(from) + (c - first));
}

// The one character `text` is (UTF-8), or 0 when it is none or more than one ("Enter").
char32_t OneCharacter(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t length = 1;
  char32_t c = byte(0);
  if (c >= 0xF0) {
    length = 4;
    c &= 0x07;
  } else if (c >= 0xE0) {
    length = 3;
    c &= 0x0F;
  } else if (c >= 0xC0) {
    length = 2;
    c &= 0x1F;
  } else if (c >= 0x80) {
    return 0;
  }
  if (text.size() != length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  return c;
}

// The standard layout's buttons and axes.
constexpr size_t kButtonSouth = 0;
constexpr size_t kButtonStart = 9;
constexpr size_t kButtonDpadUp = 12;
constexpr size_t kButtonDpadDown = 13;
constexpr size_t kButtonDpadLeft = 14;
constexpr size_t kButtonDpadRight = 15;
constexpr size_t kAxisLeftStickX = 0;
constexpr double kStickHalfway = 0.5;

// A pad that reports fewer buttons than the standard layout counts the absent ones as up.
bool Pressed(std::span<const bool> buttons, size_t index) {
  return index < buttons.size() && buttons[index];
}

}  // namespace

KeyboardKey KeyboardKeyAt(std::string_view code) {
  if (auto key = Numbered(code, "Key", 'A', 'Z', KeyboardKey::A)) return *key;
  if (auto key = Numbered(code, "Digit", '0', '9', KeyboardKey::Digit0)) return *key;
  if (auto key = Numbered(code, "Numpad", '0', '9', KeyboardKey::Keypad0)) return *key;
  if (auto key = Numbered(code, "F", '2', '9', KeyboardKey::F2)) return *key;
  if (code == "F10") return KeyboardKey::F10;
  for (const CodeKey& entry : kCodeKeys) {
    if (entry.code == code) return entry.key;
  }
  return KeyboardKey::None;
}

KeyboardKey KeyboardKeyOf(std::string_view code, std::string_view key) {
  return ReadKeyboardKey(KeyboardKeyAt(code), OneCharacter(key));
}

KeyRole KeyRoleForKey(const KeyBindings& bindings, std::string_view code, std::string_view key,
                      bool command) {
  const KeyboardKey known = KeyboardKeyOf(code, key);
  // The page takes no screenshots and makes no clips with a key: F12 and F9 are the browser's.
  if (known == KeyboardKey::F12 || known == KeyboardKey::F9) return KeyRole::Other();
  return bindings.RoleOf(known, command);
}

FieldPoint FieldPointAt(double x, double y, double width, double height) {
  const auto pixel = [](double at, double size) {
    if (!(size > 0)) return -1;  // a canvas not shown: nowhere on it
    const double scaled = std::floor(at * kPlayfieldSize / size);
    return static_cast<int>(std::clamp(scaled, -1.0, static_cast<double>(kPlayfieldSize)));
  };
  return {pixel(x, width), pixel(y, height)};
}

PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons) {
  const double stick_x = kAxisLeftStickX < axes.size() ? axes[kAxisLeftStickX] : 0.0;
  PadKeys keys;
  keys.left = Pressed(buttons, kButtonDpadLeft) || stick_x < -kStickHalfway;
  keys.right = Pressed(buttons, kButtonDpadRight) || stick_x > kStickHalfway;
  keys.fire = Pressed(buttons, kButtonSouth);
  keys.start = Pressed(buttons, kButtonStart);
  keys.up = Pressed(buttons, kButtonDpadUp);
  keys.down = Pressed(buttons, kButtonDpadDown);
  return keys;
}

KeyAnswer PageInput::KeyEvent(std::string_view code, std::string_view key, bool down, bool repeat,
                              bool command) {
  // The keys the game and the platform use are kept from the browser; any other key still
  // closes the help card, and the browser does with it what it does.
  return TakeKey({KeyRoleForKey(bindings_, code, key, command), false, down, repeat}, queue_);
}

void PageInput::PauseTouched() {
  queue_.PlatformPress(PlatformKey::Pause);
}

bool PageInput::Touched(PhysicalKey button) const {
  return std::any_of(touches_.begin(), touches_.end(),
                     [button](const auto& touch) { return touch.second == button; });
}

void PageInput::TouchStart(int64_t touch_id, PhysicalKey button) {
  TouchEnd(touch_id);  // a finger whose end never came is done with
  if (!Touched(button)) queue_.Physical(button, true);
  touches_.emplace_back(touch_id, button);
}

void PageInput::TouchEnd(int64_t touch_id) {
  if (LeftCard(touch_id)) return;  // a touch on the card that was cancelled taps nothing
  const auto touch = std::find_if(touches_.begin(), touches_.end(),
                                  [touch_id](const auto& t) { return t.first == touch_id; });
  if (touch == touches_.end()) return;
  const PhysicalKey button = touch->second;
  touches_.erase(touch);
  if (!Touched(button)) queue_.Physical(button, false);
}

void PageInput::CardTouchStart(int64_t touch_id) {
  TouchEnd(touch_id);  // a finger whose end never came is done with
  card_touches_.push_back(touch_id);
}

bool PageInput::LeftCard(int64_t touch_id) {
  return std::erase(card_touches_, touch_id) > 0;
}

void PageInput::TouchLifted(int64_t touch_id, FieldPoint at, bool card_shows) {
  if (!LeftCard(touch_id)) {
    TouchEnd(touch_id);
    return;
  }
  // A tap meant for a card that has gone meanwhile (a key played on) is nothing: the game
  // never sees it.
  if (card_shows) queue_.CardTap(at);
}

void PageInput::Blur() {
  queue_.LoseFocus();
  // The fingers and the pads let go with everything else; a button still held when the focus
  // comes back is a new press.
  touches_.clear();
  card_touches_.clear();
  pads_.ForgetHeld();
  focused_ = false;
}

void PageInput::Focus() {
  focused_ = true;
}

void PageInput::Gamepads(std::span<const PadKeys> pads) {
  // Without the focus the page sees no pad at all.
  const size_t seen = focused_ ? pads.size() : 0;
  for (size_t i = 0; i < seen; ++i) {
    const PadKeys& pad = pads[i];
    uint16_t held = 0;
    if (pad.left) held |= PadSet::Bit(PhysicalKey::PadLeft);
    if (pad.right) held |= PadSet::Bit(PhysicalKey::PadRight);
    if (pad.fire) held |= PadSet::Bit(PhysicalKey::PadFire);
    if (pad.start) held |= PadSet::Bit(PhysicalKey::PadStart);
    if (pad.up) held |= PadSet::kUp;
    if (pad.down) held |= PadSet::kDown;
    pads_.Set(static_cast<int64_t>(i), held);
  }
  for (size_t i = seen; i < pad_count_; ++i)
    pads_.Remove(static_cast<int64_t>(i));
  pad_count_ = seen;
  pads_.Forward(queue_);
}

bool PageInput::Deliver(Keyboard& keys) {
  return queue_.Deliver(keys);
}

}  // namespace vorlimba
