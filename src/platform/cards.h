// What the window shows over the game's picture, and never in it: the pause card, the help
// card of keys and buttons, and a short note (where a screenshot went). The core decides what
// shows; the window layer draws it (platform/window/overlay.h).
#pragma once

#include <cstdint>
#include <string>

namespace vorlimba {

enum class Card : uint8_t {
  None,
  Paused,  // the frame darkened, "PAUSED", and how to go on
  Help,    // the frame darkened, and every key and button with what it does
};

struct Overlay {
  Card card = Card::None;
  std::string note;  // a line of small text at the bottom of the frame; empty: none

  bool empty() const { return card == Card::None && note.empty(); }
  bool operator==(const Overlay&) const = default;
};

}  // namespace vorlimba
