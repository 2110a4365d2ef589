/*
 * Turns keys, touches, focus changes and gamepads into one ordered queue of events, and replays it
 * to the core's keyboard. The input methods append to pending_, and Deliver empties it. Touches
 * and pads are also kept as state, in touches_ and pads_, so that only a change of a button as a
 * whole is queued. Blur resets both without queuing releases, since its FocusLost event stands for
 * them.
 */
#include "platform/web/input.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace vorlimba {

namespace {

struct CodeKey {
  std::string_view code;
  PhysicalKey key;
};

constexpr std::array<CodeKey, 5> kCodes = {{
    {"Enter", PhysicalKey::Return},
    {"NumpadEnter", PhysicalKey::KeypadEnter},
    {"ArrowLeft", PhysicalKey::Left},
    {"ArrowRight", PhysicalKey::Right},
    {"Space", PhysicalKey::Space},
}};

// The standard layout's buttons and axes.
constexpr size_t kButtonSouth = 0;
constexpr size_t kButtonStart = 9;
constexpr size_t kButtonDpadLeft = 14;
constexpr size_t kButtonDpadRight = 15;
constexpr size_t kAxisLeftStickX = 0;
constexpr double kStickHalfway = 0.5;

// A pad that reports fewer buttons than the standard layout counts the absent ones as up.
bool Pressed(std::span<const bool> buttons, size_t index) {
  return index < buttons.size() && buttons[index];
}

}  // namespace

std::optional<PhysicalKey> PhysicalKeyForCode(std::string_view code) {
  for (const CodeKey& entry : kCodes) {
    if (entry.code == code) return entry.key;
  }
  return std::nullopt;
}

std::optional<PlatformKey> PlatformKeyForCode(std::string_view code) {
  if (code == "KeyP" || code == "Pause" || code == "Escape") return PlatformKey::Pause;
  if (code == "F1") return PlatformKey::Help;
  return std::nullopt;
}

PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons) {
  // A stick at exactly 0.5 or -0.5 does not steer; 0.51 does. D-pad left with the stick pushed
  // right sets both left and right.
  const double stick_x = kAxisLeftStickX < axes.size() ? axes[kAxisLeftStickX] : 0.0;
  PadKeys keys;
  keys.left = Pressed(buttons, kButtonDpadLeft) || stick_x < -kStickHalfway;
  keys.right = Pressed(buttons, kButtonDpadRight) || stick_x > kStickHalfway;
  keys.fire = Pressed(buttons, kButtonSouth);
  keys.start = Pressed(buttons, kButtonStart);
  return keys;
}

bool PageInput::KeyEvent(std::string_view code, bool down, bool repeat) {
  if (const std::optional<PhysicalKey> key = PhysicalKeyForCode(code)) {
    Push(*key, down);
    return true;
  }
  // The platform's keys act once for a key held down; any other key closes the help card,
  // and the browser still does with it what it does.
  const std::optional<PlatformKey> platform = PlatformKeyForCode(code);
  if (down && !repeat) {
    // Deliver reads only the platform field of such an event; Return and false just fill the
    // places before it.
    pending_.push_back(
        {Event::Kind::Platform, PhysicalKey::Return, false, platform.value_or(PlatformKey::Other)});
  }
  // True for a key-up or a repeat as well, though neither queues anything, so the page keeps the
  // whole press from the browser.
  return platform.has_value();
}

void PageInput::PauseTouched() {
  pending_.push_back({Event::Kind::Platform, PhysicalKey::Return, false, PlatformKey::Pause});
}

bool PageInput::Touched(PhysicalKey button) const {
  return std::any_of(touches_.begin(), touches_.end(),
                     [button](const auto& touch) { return touch.second == button; });
}

void PageInput::TouchStart(int64_t touch_id, PhysicalKey button) {
  TouchEnd(touch_id);  // a finger whose end never came is done with
  // Asked before this finger is added, so only the first finger on a button presses it. With
  // fingers 1 and 2 on TouchFire, lifting 1 queues nothing and lifting 2 queues the release.
  if (!Touched(button)) Push(button, true);
  touches_.emplace_back(touch_id, button);
}

void PageInput::TouchEnd(int64_t touch_id) {
  const auto touch = std::find_if(touches_.begin(), touches_.end(),
                                  [touch_id](const auto& t) { return t.first == touch_id; });
  // A finger that Blur has already dropped, or one that is only now touching, has no release to
  // queue.
  if (touch == touches_.end()) return;
  const PhysicalKey button = touch->second;
  touches_.erase(touch);
  if (!Touched(button)) Push(button, false);
}

void PageInput::Blur() {
  pending_.push_back({Event::Kind::FocusLost});
  // The fingers and the pads let go with everything else; a button still held when the focus
  // comes back is a new press.
  touches_.clear();
  pads_ = {};
  focused_ = false;
}

void PageInput::Focus() {
  focused_ = true;
}

void PageInput::Gamepads(std::span<const PadKeys> pads) {
  // Without the focus the page sees no pad at all.
  PadKeys now;
  for (const PadKeys& pad : focused_ ? pads : std::span<const PadKeys>{}) {
    now.left = now.left || pad.left;
    now.right = now.right || pad.right;
    now.fire = now.fire || pad.fire;
    now.start = now.start || pad.start;
  }
  // Compares all pads together with the last call: if two pads hold fire and one lets go, nothing
  // is queued. After Blur both sides are all false, so an unfocused page queues nothing.
  const std::array<std::tuple<bool, bool, PhysicalKey>, 4> changes = {{
      {pads_.left, now.left, PhysicalKey::PadLeft},
      {pads_.right, now.right, PhysicalKey::PadRight},
      {pads_.fire, now.fire, PhysicalKey::PadFire},
      {pads_.start, now.start, PhysicalKey::PadStart},
  }};
  for (const auto& [was, is, key] : changes) {
    if (was != is) Push(key, is);
  }
  pads_ = now;
}

bool PageInput::Deliver(Keyboard& keys) {
  for (const Event& event : pending_) {
    switch (event.kind) {
      case Event::Kind::Key:
        keys.Physical(event.key, event.down);
        break;
      case Event::Kind::FocusLost:
        keys.LoseFocus();
        break;
      case Event::Kind::Platform:
        keys.PlatformPress(event.platform);
        break;
    }
  }
  const bool any = !pending_.empty();
  pending_.clear();
  return any;
}

}  // namespace vorlimba
