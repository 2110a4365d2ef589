// The pause menu: what it lists, which item is chosen, and what each key does there. The core
// opens it over a paused game (its first item Resume) or over the title (Back), and draws it
// through the overlay; what its items change (the sound's volume, the window's size and full
// screen) is the program's, reached through MenuActions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  // Ignored: the menu did nothing with the key.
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

// The volume one step down (`step` -1) or up (1) from `volume`, on the steps of ten, from 0 to
// 100: a volume between two steps goes to the next one that way.
int SteppedVolume(int volume, int step);

// The note to show for a change of the program's choices from `before` to `after` ("Sound
// off", "Volume 60 %", "Size x3"), or empty when none of those changed.
std::string ChoiceNote(const MenuChoices& before, const MenuChoices& after);

}  // namespace vorlimba
