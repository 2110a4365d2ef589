// The pause menu: what it lists, which item is chosen, and what each key does there. The core
// opens it over a paused game (its first item Resume) or over the title (Back), and draws it
// through the overlay; what its items change (the sound's volume, the window's size and full
// screen) is the program's, reached through MenuActions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cards.h"
#include "platform/keys.h"

namespace vorlimba {

// The program's choices the menu shows and changes.
struct MenuChoices {
  int volume = 70;  // 0 (silent) to 100
  bool muted = false;
  std::optional<int> size;         // the window's factor; none where the player cannot size it
  std::optional<bool> fullscreen;  // whether it shows full screen; none where it cannot
  bool can_quit = false;           // the program can end from the menu (a page ends with its tab)
  bool can_clip = false;           // the menu saves a clip of the game's last 20 s (the page's)

  bool operator==(const MenuChoices&) const = default;
};

// What the menu's items act on: the program's own choices. Each change is the player's, kept
// as any other (in the settings file).
class MenuActions {
 public:
  virtual MenuChoices Choices() const = 0;
  virtual void SetVolume(int volume) = 0;
  // One factor larger (`step` 1) or smaller (-1), as far as the screen allows.
  virtual void StepSize(int step) = 0;
  virtual void SetFullScreen(bool on) = 0;
  // Saves a clip of the last 20 s of the game paused, or of the game just over; only asked
  // where the choices say it can.
  virtual void SaveClip() {}

 protected:
  ~MenuActions() = default;
};

// The items, in the order they are listed; an item a program lacks is left out.
enum class MenuItem : uint8_t { Resume, Volume, Size, FullScreen, Keys, SaveClip, Quit };

// How far one press of Left or Right moves the volume.
inline constexpr int kVolumeStep = 10;

class Menu {
 public:
  // The menu over a paused game (`in_game`) or over the title, with the items `choices` allows.
  Menu(bool in_game, const MenuChoices& choices);

  // What a key did: nothing beyond the menu itself, or the menu is to close (back to the game
  // or the title), to show the help card, or to end the program.
  enum class Outcome : uint8_t { Ignored, Stay, Close, Help, Quit };
  // Acts on `press`, changing the program's choices through `actions` (null: none to change).
  // Ignored: the menu did nothing with the key. A tap acts on the item it hits on the card as
  // the card draws the menu (see MenuHitAt): an item's row chooses it, as Return would, and
  // the two halves of an adjustable item's value are Left and Right, its name only selects
  // it; a tap on no item closes the menu.
  Outcome Act(const MenuPress& press, MenuActions* actions);

  // The lines to draw, with the values of `choices`.
  std::vector<MenuLine> Lines(const MenuChoices& choices) const;
  const std::vector<MenuItem>& items() const { return items_; }
  MenuItem selected() const { return items_[selected_]; }

 private:
  bool in_game_;
  std::vector<MenuItem> items_;
  size_t selected_ = 0;
};

// --- Where the pause card shows the menu --------------------------------------------------------
// The pause card is drawn by the window layer, and a tap on it is read here: both go by these
// numbers, in playfield pixels, so that what a tap hits is what the card shows there at
// every factor.

// The menu's columns from the playfield's left edge: a marker before the item chosen, the
// items' names, and their values.
inline constexpr int kMenuMarkerX = 26;
inline constexpr int kMenuLabelX = 36;
inline constexpr int kMenuValueX = 120;
inline constexpr int kMenuLine = 15;  // from one item to the next
inline constexpr int kMenuGap = 8;    // under the heading

// The tops of the pause card's lines, for a menu of `items` items: the heading "PAUSED" (twice
// the font's size), the first item (each next one kMenuLine lower), and the hint under the
// items. All of it is centred up and down, so that it fits at factor 1.
struct PauseCardLayout {
  int heading = 0;
  int first_item = 0;
  int hint = 0;
};
PauseCardLayout LayOutPauseCard(size_t items);

// Where the chosen item's arrows stand round its value `value`, if Left and Right change it:
// "<" before the value, ">" after it.
int MenuLessArrowX();
int MenuMoreArrowX(std::string_view value);

// What a tap on the pause card hits: which item (its place in the menu's lines), and on an
// item whose value Left and Right change, which part of its row: its name (Item), or the left
// ("<", Less) or right (">", More) half of the value.
struct MenuHit {
  enum class Part : uint8_t { Item, Less, More };
  size_t item = 0;
  Part part = Part::Item;

  bool operator==(const MenuHit&) const = default;
};

// What a tap at `at` hits on the pause card that shows `lines`; none off every item's row
// (the heading, the hint, off the playfield). The rows take the card's whole width and meet
// halfway between two items' text, so a finger a little off an item still chooses it.
std::optional<MenuHit> MenuHitAt(const std::vector<MenuLine>& lines, FieldPoint at);

// The volume one step down (`step` -1) or up (1) from `volume`, on the steps of ten, from 0 to
// 100: a volume between two steps goes to the next one that way.
int SteppedVolume(int volume, int step);

// The note to show for a change of the program's choices from `before` to `after` ("Sound
// off", "Volume 60 %", "Size x3"), or empty when none of those changed.
std::string ChoiceNote(const MenuChoices& before, const MenuChoices& after);

}  // namespace vorlimba
