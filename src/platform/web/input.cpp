#include "platform/web/input.h"

#include <algorithm>
#include <array>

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

PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons) {
  const double stick_x = kAxisLeftStickX < axes.size() ? axes[kAxisLeftStickX] : 0.0;
  PadKeys keys;
  keys.left = Pressed(buttons, kButtonDpadLeft) || stick_x < -kStickHalfway;
  keys.right = Pressed(buttons, kButtonDpadRight) || stick_x > kStickHalfway;
  keys.fire = Pressed(buttons, kButtonSouth);
  keys.start = Pressed(buttons, kButtonStart);
  return keys;
}

bool PageInput::KeyEvent(std::string_view code, bool down) {
  const std::optional<PhysicalKey> key = PhysicalKeyForCode(code);
  if (!key) return false;
  // Each physical key is a holder of its own: Return has two.
  const Source source{Source::Kind::Keyboard, static_cast<int64_t>(*key)};
  if (down) {
    Down(source, GameKey(*key));
  } else {
    Up(source);
  }
  return true;
}

void PageInput::TouchStart(int64_t touch_id, Key key) {
  Down({Source::Kind::Touch, touch_id}, key);
}

void PageInput::TouchEnd(int64_t touch_id) {
  Up({Source::Kind::Touch, touch_id});
}

void PageInput::Blur() {
  pending_.push_back({Event::Kind::ReleaseAll, {}, Key::Return});
  // The pads' buttons were let go with everything else; one still held when the focus comes
  // back is a new press.
  pads_.clear();
  focused_ = false;
}

void PageInput::Focus() {
  focused_ = true;
}

void PageInput::SetPad(int32_t slot, const PadKeys& now) {
  auto known = std::find_if(pads_.begin(), pads_.end(),
                            [slot](const PadState& pad) { return pad.slot == slot; });
  const PadKeys before = known == pads_.end() ? PadKeys{} : known->keys;
  const std::array<std::pair<bool, bool>, 4> changes = {{
      {before.left, now.left},
      {before.right, now.right},
      {before.fire, now.fire},
      {before.start, now.start},
  }};
  constexpr std::array<Key, 4> kKeys = {Key::Left, Key::Right, Key::Space, Key::Return};
  for (size_t i = 0; i < changes.size(); ++i) {
    const auto [was, is] = changes[i];
    if (was == is) continue;
    const Source source{Source::Kind::Pad, int64_t{slot} * 4 + static_cast<int64_t>(i)};
    if (is) {
      Down(source, kKeys[i]);
    } else {
      Up(source);
    }
  }
  if (known == pads_.end()) {
    pads_.push_back({slot, now});
  } else {
    known->keys = now;
  }
}

void PageInput::Gamepads(std::span<const PadState> pads) {
  // Without the focus the page sees no pad at all.
  const std::span<const PadState> seen = focused_ ? pads : std::span<const PadState>{};
  // A pad that went away lets go of everything it held.
  const std::vector<PadState> before = pads_;
  for (const PadState& pad : before) {
    const bool still_there = std::any_of(seen.begin(), seen.end(),
                                         [&pad](const PadState& p) { return p.slot == pad.slot; });
    if (!still_there) SetPad(pad.slot, PadKeys{});
  }
  std::erase_if(pads_, [seen](const PadState& pad) {
    return std::none_of(seen.begin(), seen.end(),
                        [&pad](const PadState& p) { return p.slot == pad.slot; });
  });
  for (const PadState& pad : seen)
    SetPad(pad.slot, pad.keys);
}

bool PageInput::Held(Key key) const {
  return std::any_of(holders_.begin(), holders_.end(),
                     [key](const Holder& h) { return h.key == key; });
}

void PageInput::LetGo(const Source& source, Keyboard& keys) {
  const auto held = std::find_if(holders_.begin(), holders_.end(),
                                 [&source](const Holder& h) { return h.source == source; });
  if (held == holders_.end()) return;  // it went down before the page had the focus
  const Key key = held->key;
  holders_.erase(held);
  if (Held(key)) return;
  keys.Release(key);
  delivered_.push_back({key, false});
}

void PageInput::Deliver(Keyboard& keys) {
  delivered_.clear();
  for (const Event& event : pending_) {
    switch (event.kind) {
      case Event::Kind::Down: {
        // A key that goes down again (an auto-repeat) is still one holder, pressed anew.
        const auto held = std::find_if(holders_.begin(), holders_.end(), [&event](const Holder& h) {
          return h.source == event.source;
        });
        const bool holds_it = held != holders_.end() && held->key == event.key;
        if (!holds_it) {
          LetGo(event.source, keys);  // a touch point's number is used again for another key
          holders_.push_back({event.source, event.key});
        }
        keys.Press(event.key);
        delivered_.push_back({event.key, true});
        break;
      }
      case Event::Kind::Up:
        LetGo(event.source, keys);
        break;
      case Event::Kind::ReleaseAll:
        for (const Key key : {Key::Return, Key::Space, Key::Left, Key::Right}) {
          if (Held(key)) delivered_.push_back({key, false});
        }
        holders_.clear();
        keys.ReleaseAll();
        break;
    }
  }
  pending_.clear();
}

}  // namespace vorlimba
