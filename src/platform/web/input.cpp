#include "platform/web/input.h"

#include <algorithm>
#include <array>

namespace vorlimba {

namespace {

struct CodeRole {
  std::string_view code;
  KeyRole role;
};

constexpr std::array<CodeRole, 9> kCodeRoles = {{
    {"Enter", KeyRole::Of(PhysicalKey::Return)},
    {"NumpadEnter", KeyRole::Of(PhysicalKey::KeypadEnter)},
    {"ArrowLeft", KeyRole::Of(PhysicalKey::Left)},
    {"ArrowRight", KeyRole::Of(PhysicalKey::Right)},
    {"Space", KeyRole::Of(PhysicalKey::Space)},
    {"KeyP", KeyRole::Of(PlatformKey::Pause)},
    {"Pause", KeyRole::Of(PlatformKey::Pause)},
    {"Escape", KeyRole::Of(PlatformKey::Pause)},
    {"F1", KeyRole::Of(PlatformKey::Help)},
}};

// The standard layout's buttons and axes.
constexpr size_t kButtonSouth = 0;
constexpr size_t kButtonStart = 9;
constexpr size_t kButtonDpadLeft = 14;
constexpr size_t kButtonDpadRight = 15;
constexpr size_t kAxisLeftStickX = 0;
constexpr double kStickHalfway = 0.5;

bool Pressed(std::span<const bool> buttons, size_t index) {
  return index < buttons.size() && buttons[index];
}

}  // namespace

KeyRole KeyRoleForCode(std::string_view code) {
  for (const CodeRole& entry : kCodeRoles) {
    if (entry.code == code) return entry.role;
  }
  return KeyRole::Other();
}

PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons) {
  const double stick_x = kAxisLeftStickX < axes.size() ? axes[kAxisLeftStickX] : 0.0;
  PadKeys keys;
  keys.left = Pressed(buttons, kButtonDpadLeft) || stick_x < -kStickHalfway;
  keys.right = Pressed(buttons, kButtonDpadRight) || stick_x > kStickHalfway;
  keys.fire = Pressed(buttons, kButtonSouth);
  keys.start = Pressed(buttons, kButtonStart);
  return keys;
}

bool PageInput::KeyEvent(std::string_view code, bool down, bool repeat) {
  // The keys the game and the platform use are kept from the browser; any other key still
  // closes the help card, and the browser does with it what it does.
  return TakeKey({KeyRoleForCode(code), false, down, repeat}, queue_) != KeyAnswer::NotOurs;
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
  const auto touch = std::find_if(touches_.begin(), touches_.end(),
                                  [touch_id](const auto& t) { return t.first == touch_id; });
  if (touch == touches_.end()) return;
  const PhysicalKey button = touch->second;
  touches_.erase(touch);
  if (!Touched(button)) queue_.Physical(button, false);
}

void PageInput::Blur() {
  queue_.LoseFocus();
  // The fingers and the pads let go with everything else; a button still held when the focus
  // comes back is a new press.
  touches_.clear();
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
