// What the window shows over the game's picture, and never in it: the pause menu, the help
// card of keys and buttons, and a short note (where a screenshot went, a change of volume). The
// core decides what shows; the window layer draws it (platform/window/overlay.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlimba {

enum class Card : uint8_t {
  None,
  Paused,  // the frame darkened, "PAUSED", and the pause menu
  Help,    // the frame darkened, and every key and button with what it does
};

// One item of the pause menu as it is drawn: its name, its value (empty: none), whether
// Left and Right change that value, and whether it is the item chosen.
struct MenuLine {
  std::string label;
  std::string value;
  bool adjustable = false;
  bool chosen = false;

  bool operator==(const MenuLine&) const = default;
};

struct Overlay {
  Card card = Card::None;
  std::string note;            // a line of small text at the bottom of the frame; empty: none
  std::vector<MenuLine> menu;  // Paused: the menu's items, top to bottom

  bool empty() const { return card == Card::None && note.empty(); }
  bool operator==(const Overlay&) const = default;
};

}  // namespace vorlimba
