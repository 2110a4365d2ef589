// The one way a backend's keys reach the core. Each backend classifies its own key codes
// through its table into what a key is to the platform (a KeyRole); TakeKey then applies the
// rules every window follows alike: the window's own keys first (so Alt+Return starts no
// game), the sound's key, the game's keys, the platform's own keys; a key held down acts once,
// and only for the window with the keyboard focus.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keys.h"

namespace vorlimba {

// What a key on a keyboard is to the platform.
struct KeyRole {
  enum class Kind : uint8_t {
    Game,      // one of the game's physical keys
    Platform,  // pause, help, screenshot, clip
    Mute,      // M, which mutes and unmutes the sound
    Other,     // any other key: it still closes the help card, and the system has it too
  };
  Kind kind = Kind::Other;
  PhysicalKey game = PhysicalKey::Return;     // for Game
  PlatformKey platform = PlatformKey::Other;  // for Platform

  static constexpr KeyRole Of(PhysicalKey key) { return {Kind::Game, key, PlatformKey::Other}; }
  static constexpr KeyRole Of(PlatformKey key) {
    return {Kind::Platform, PhysicalKey::Return, key};
  }
  static constexpr KeyRole Mute() { return {Kind::Mute}; }
  static constexpr KeyRole Other() { return {}; }
  bool operator==(const KeyRole&) const = default;
};

// One key event as a backend read it.
struct KeyEvent {
  KeyRole role;
  bool window_key = false;  // going down, it is one of the window's own keys (size, full screen)
  bool down = false;
  bool repeat = false;  // the key's auto-repeat
  bool focused = true;  // it happened in this window while it had the keyboard focus
};

// What the backend does with the key beyond what went to the sink.
enum class KeyAnswer : uint8_t {
  NotOurs,  // the system may do with it what it does
  Taken,    // ours: nothing else to do
  Mute,     // ours: mute or unmute the sound
  Window,   // ours: act on the window's own key
};

KeyAnswer TakeKey(const KeyEvent& event, KeySink& sink);

// Key changes that wait, in their order, for the core's next delivery: where a system reports
// its events whenever it likes (the page, Windows' messages), they wait here until the pump
// hands them over, so the keyboard changes only while events are delivered, as the recorder
// hears it.
class InputQueue final : public KeySink {
 public:
  void Physical(PhysicalKey key, bool down) override;
  void PlatformPress(PlatformKey key) override;
  void LoseFocus() override;
  void CardTap(FieldPoint at) override;

  // Hands the waiting changes to `keys`, in the order they happened. Returns whether there
  // were any.
  bool Deliver(Keyboard& keys);
  bool pending() const { return !pending_.empty(); }

 private:
  struct Event {
    enum class Kind : uint8_t { Key, FocusLost, Platform, CardTap };
    Kind kind;
    PhysicalKey key = PhysicalKey::Return;  // Key: which went down or up
    bool down = false;
    PlatformKey platform = PlatformKey::Other;  // Platform: which went down
    FieldPoint at{};                            // CardTap: where
  };
  std::vector<Event> pending_;
};

// All of a window's gamepads as one set of pad keys: a pad key is held while any pad holds
// it, goes down once when the first pad presses it, and a pad that goes away lets go of what
// it held.
class PadSet {
 public:
  // The pad keys (one bit a PhysicalKey: PadLeft, PadRight, PadFire, PadStart, and kUp, kDown
  // for the D-pad's up and down, which move through the pause menu) that the pad `id` holds now.
  void Set(int64_t id, uint16_t held);
  // The pad `id` went away.
  void Remove(int64_t id);
  // Hands `keys` the pad keys that went down or up since the last call.
  void Forward(KeySink& keys);
  // The window lost the focus and the keyboard let go of every key: what the pads hold is
  // forgotten, and a button still held when the focus comes back counts as a new press.
  void ForgetHeld();

  static constexpr uint16_t Bit(PhysicalKey key) {
    return static_cast<uint16_t>(1u << static_cast<unsigned>(key));
  }
  // The D-pad's up and down: no key of the game's, only the platform's.
  static constexpr uint16_t kUp = 1u << 14;
  static constexpr uint16_t kDown = 1u << 15;

 private:
  struct Pad {
    int64_t id;
    uint16_t held;
  };
  std::vector<Pad> pads_;
  uint16_t forwarded_ = 0;  // the pad keys the sink holds
};

}  // namespace vorlimba
