// The page's ways of pressing the game's four keys: the keyboard, touch points on the on-screen
// buttons and the playfield, and gamepads.
//
// Several of them can hold one game key at once (the main Return and the keypad Enter, a thumb
// on the fire button and a finger on Space), so each key remembers who holds it and comes up
// only when the last of them lets go. The browser reports its events whenever it likes; they
// wait here, in order, until the next event pump hands them to the game's key records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"

namespace vorlimba {

// The physical key the DOM's `code` names ("Enter", "NumpadEnter", "ArrowLeft", "ArrowRight",
// "Space"): keys are known by their position on the keyboard, whatever their labels.
std::optional<PhysicalKey> PhysicalKeyForCode(std::string_view code);

// What one gamepad holds of the game's keys.
struct PadKeys {
  bool left = false;
  bool right = false;
  bool fire = false;   // Space
  bool start = false;  // Return

  bool operator==(const PadKeys&) const = default;
};

// Reads a gamepad in the browser's standard layout: the D-pad or the left stick pushed past
// half-way steer, the south face button (A) fires and Start starts a game.
PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons);

// One gamepad connected at a pump: its slot in the browser's list, and what it holds.
struct PadState {
  int32_t slot;
  PadKeys keys;
};

// One change handed to the key records: a key went down (a repeat too) or came up.
struct KeyChange {
  Key key;
  bool down;

  bool operator==(const KeyChange&) const = default;
};

class PageInput {
 public:
  // A key went down (an auto-repeat too) or up. Returns whether the game uses the key, so that
  // the page keeps it from the browser (Space and the arrows would scroll the page).
  bool KeyEvent(std::string_view code, bool down);

  // A touch point began on something that stands for `key`, or ended (lifted or cancelled).
  void TouchStart(int64_t touch_id, Key key);
  void TouchEnd(int64_t touch_id);

  // The page lost the keyboard focus: key-ups that happen elsewhere never reach it, so every
  // key lets go. Gamepads count again once the page has the focus back.
  void Blur();
  void Focus();

  // The gamepads connected at this pump. A pad's key counts once per press, and a pad that is
  // gone lets go of what it held.
  void Gamepads(std::span<const PadState> pads);

  // Hands the waiting changes to `keys`, in the order they happened.
  void Deliver(Keyboard& keys);
  // Whether events wait for the next Deliver.
  bool pending() const { return !pending_.empty(); }
  // What the last Deliver handed over.
  const std::vector<KeyChange>& delivered() const { return delivered_; }

 private:
  // Who holds a key: a physical key, a touch point, or one key of one gamepad.
  struct Source {
    enum class Kind : uint8_t { Keyboard, Touch, Pad };
    Kind kind;
    int64_t id;

    bool operator==(const Source&) const = default;
  };
  struct Event {
    enum class Kind : uint8_t { Down, Up, ReleaseAll };
    Kind kind;
    Source source;
    Key key;
  };
  struct Holder {
    Source source;
    Key key;
  };

  void Down(Source source, Key key) { pending_.push_back({Event::Kind::Down, source, key}); }
  void Up(Source source) { pending_.push_back({Event::Kind::Up, source, Key::Return}); }
  void SetPad(int32_t slot, const PadKeys& now);
  bool Held(Key key) const;
  // `source` lets go of its key; the key comes up if nobody else holds it.
  void LetGo(const Source& source, Keyboard& keys);

  std::vector<Event> pending_;
  std::vector<Holder> holders_;
  std::vector<PadState> pads_;  // what each connected pad held at the last pump
  bool focused_ = true;
  std::vector<KeyChange> delivered_;
};

}  // namespace vorlimba
