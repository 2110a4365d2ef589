#include "platform/key_input.h"

#include <algorithm>
#include <utility>

namespace vorlimba {

KeyAnswer TakeKey(const KeyEvent& event, KeySink& sink) {
  // The window's own keys and the platform's act once for a key held down, and only for the
  // window with the focus; every other key still counts (it closes the help card).
  const bool once = event.down && !event.repeat && event.focused;
  if (event.down && event.window_key) return once ? KeyAnswer::Window : KeyAnswer::Taken;
  switch (event.role.kind) {
    case KeyRole::Kind::Mute:
      if (!once) return KeyAnswer::Taken;
      sink.PlatformPress(PlatformKey::Other);
      return KeyAnswer::Mute;
    case KeyRole::Kind::Game:
      // A key going down counts only in the window with the focus; its coming up always
      // does. Each auto-repeat is a new "went down".
      if (event.down && !event.focused) return KeyAnswer::Taken;
      sink.Physical(event.role.game, event.down);
      return KeyAnswer::Taken;
    case KeyRole::Kind::Platform:
      if (once) sink.PlatformPress(event.role.platform);
      return KeyAnswer::Taken;
    case KeyRole::Kind::Other:
      if (once) sink.PlatformPress(PlatformKey::Other);
      return KeyAnswer::NotOurs;
  }
  return KeyAnswer::NotOurs;
}

void InputQueue::Physical(PhysicalKey key, bool down) {
  pending_.push_back({Event::Kind::Key, key, down});
}

void InputQueue::PlatformPress(PlatformKey key) {
  pending_.push_back({Event::Kind::Platform, PhysicalKey::Return, false, key});
}

void InputQueue::LoseFocus() {
  pending_.push_back({Event::Kind::FocusLost});
}

void InputQueue::CardTap(FieldPoint at) {
  pending_.push_back({Event::Kind::CardTap, PhysicalKey::Return, false, PlatformKey::Other, at});
}

bool InputQueue::Deliver(Keyboard& keys) {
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
      case Event::Kind::CardTap:
        keys.CardTap(event.at);
        break;
    }
  }
  const bool any = !pending_.empty();
  pending_.clear();
  return any;
}

void PadSet::Set(int64_t id, uint16_t held) {
  const auto pad =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (pad == pads_.end()) {
    pads_.push_back({id, held});
  } else {
    pad->held = held;
  }
}

void PadSet::Remove(int64_t id) {
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
}

void PadSet::Forward(KeySink& keys) {
  uint16_t now = 0;
  for (const Pad& pad : pads_)
    now = static_cast<uint16_t>(now | pad.held);
  for (const PhysicalKey key :
       {PhysicalKey::PadLeft, PhysicalKey::PadRight, PhysicalKey::PadFire, PhysicalKey::PadStart}) {
    const bool was = (forwarded_ & Bit(key)) != 0;
    const bool is = (now & Bit(key)) != 0;
    if (was != is) keys.Physical(key, is);
  }
  // Up and down act as they go down, as the keyboard's do.
  for (const auto& [bit, key] :
       {std::pair{kUp, PlatformKey::Up}, std::pair{kDown, PlatformKey::Down}}) {
    if ((now & bit) != 0 && (forwarded_ & bit) == 0) keys.PlatformPress(key);
  }
  forwarded_ = now;
}

void PadSet::ForgetHeld() {
  for (Pad& pad : pads_)
    pad.held = 0;
  forwarded_ = 0;
}

}  // namespace vorlimba
