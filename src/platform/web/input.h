// The page's ways of pressing the game's keys: the keyboard, gamepads, and a touch screen's
// buttons under the playfield and the playfield itself.
//
// Each becomes the core's physical keys, and the core's keyboard holds a game key while any of
// its physical keys is down (both Return keys, the Space key and the fire button). The browser
// reports its events whenever it likes; they wait here, in order, until the next event pump
// hands them to the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_bindings.h"
#include "platform/key_input.h"
#include "platform/keys.h"

namespace vorlimba {

// The key of the table of names at the place the DOM's `code` names ("KeyA", "ArrowLeft");
// None for a key the table does not have. Codes name places exactly.
KeyboardKey KeyboardKeyAt(std::string_view code);
// Which key of the table a key is, from its place (`code`) and the DOM's `key`, the character
// it types on the player's layout ("m", "M", or a name such as "Enter"): see ReadKeyboardKey.
KeyboardKey KeyboardKeyOf(std::string_view code, std::string_view key);
// What a key is to the platform as `bindings` bind the keys, `command` when Ctrl, Alt or the
// system key is held: by default the game's "Enter", "NumpadEnter", "ArrowLeft", "ArrowRight"
// and "Space"; P, "Pause" and "Escape" pause (Escape opens the menu on the title too),
// "ArrowUp" and "ArrowDown" move through the menu, "F1" shows the help card, M mutes. (The
// page takes no screenshots: F12 is the browser's.)
KeyRole KeyRoleForKey(const KeyBindings& bindings, std::string_view code, std::string_view key,
                      bool command = false);

// What one gamepad holds of the game's keys.
struct PadKeys {
  bool left = false;
  bool right = false;
  bool fire = false;   // Space
  bool start = false;  // Return
  bool up = false;     // the D-pad's up and down, which move through the pause menu
  bool down = false;

  bool operator==(const PadKeys&) const = default;
};

// The playfield's pixel under a point `x`, `y` CSS pixels from the top-left corner of the canvas
// that shows the playfield `width` x `height` CSS pixels large (a whole number of the screen's
// pixels for each of the playfield's, which need not be whole CSS pixels). A point off the
// canvas is off the playfield too: -1 or kPlayfieldSize.
FieldPoint FieldPointAt(double x, double y, double width, double height);

// Reads a gamepad in the browser's standard layout: the D-pad or the left stick pushed past
// half-way steer, the south face button (A) fires and Start starts a game.
PadKeys ReadPad(std::span<const double> axes, std::span<const bool> buttons);

class PageInput {
 public:
  // A key went down (an auto-repeat too) or up: the DOM's `code` and `key` (see
  // KeyRoleForKey). Returns what the page does with it: a key the game or the platform uses is
  // kept from the browser (Space and the arrows would scroll the page, F1 would open the
  // browser's help), and the mute key mutes. `repeat`: the key's auto-repeat; `command`: Ctrl,
  // Alt or the system key is held.
  KeyAnswer KeyEvent(std::string_view code, std::string_view key, bool down, bool repeat = false,
                     bool command = false);
  // The pause button under the playfield was touched.
  void PauseTouched();

  // A finger touched `button` (TouchLeft, TouchFire, TouchRight or TouchField), or lifted (or
  // the browser cancelled the touch). A button is held while any finger is on it.
  void TouchStart(int64_t touch_id, PhysicalKey button);
  void TouchEnd(int64_t touch_id);
  // A finger touched the playfield while the pause card shows over it: no button of the
  // game's, but a tap on the card where the finger lifts, as a click presses a button. Its
  // cancel (TouchEnd) taps nothing.
  void CardTouchStart(int64_t touch_id);
  // A finger lifted from the playfield at `at`: one that touched the card taps it there if
  // the card still shows (`card_shows`); any other ends its touch (see TouchEnd).
  void TouchLifted(int64_t touch_id, FieldPoint at, bool card_shows);

  // The page lost the keyboard focus, or was hidden: key-ups that happen elsewhere never reach
  // it, so every key lets go, and a game pauses. Gamepads count again once the page has the
  // focus back.
  void Blur();
  void Focus();

  // The gamepads connected at this pump, all of them one set of pad keys: a pad's key goes
  // down once when pressed, and a pad that goes away lets go of what it held.
  void Gamepads(std::span<const PadKeys> pads);

  // Hands the waiting changes to `keys`, in the order they happened. Returns whether there
  // were any.
  bool Deliver(Keyboard& keys);
  // Whether changes wait for the next Deliver.
  bool pending() const { return queue_.pending(); }

 private:
  bool Touched(PhysicalKey button) const;
  // Forgets the finger `touch_id` on the card: true when there was one.
  bool LeftCard(int64_t touch_id);

  KeyBindings bindings_;  // the defaults: the page keeps no settings file
  InputQueue queue_;
  std::vector<std::pair<int64_t, PhysicalKey>> touches_;  // the fingers down, on which button
  std::vector<int64_t> card_touches_;                     // the fingers down on the card
  PadSet pads_;           // by their place in the page's list of pads
  size_t pad_count_ = 0;  // how many the last call had
  bool focused_ = true;
};

}  // namespace vorlimba
