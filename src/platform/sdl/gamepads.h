// Gamepads, through SDL's game controller API: the D-pad and the left stick (past half-way)
// are Left and Right, the south face button (A on most pads) is Space, Start is Return.
// Pads come and go while the game runs; one that goes away lets go of what it held.
#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <cstdint>
#include <vector>

#include "platform/key_input.h"
#include "platform/sdl/trouble.h"

namespace vorlimba {

class Gamepads {
 public:
  // A pad that cannot be opened is told to `troubles`, which must outlive the pads.
  explicit Gamepads(TroubleReport& troubles) : troubles_(troubles) {}
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes a controller event (a pad added or removed, a button, an axis) and hands the changes
  // of the pad keys to `keys`; any other event is left alone. Needs SDL's game controller
  // subsystem; no window.
  void Handle(const SDL_Event& event, KeySink& keys);

  // The window lost the focus and the keyboard let go of every key: the pads start afresh,
  // so a pad's next press is seen as one.
  void ForgetHeld();

  // How many pads are open.
  size_t count() const { return pads_.size(); }

 private:
  // What one pad holds, one bit each.
  enum Source : uint8_t {
    kDpadLeft = 1,
    kDpadRight = 2,
    kStickLeft = 4,
    kStickRight = 8,
    kSouth = 16,
    kStart = 32,
    kDpadUp = 64,  // up and down move through the pause menu
    kDpadDown = 128,
  };
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    uint8_t held;
  };
  Pad* Find(SDL_JoystickID id);
  // Tells the set of pads what `pad` holds now, and hands `keys` what changed.
  void Changed(const Pad& pad, KeySink& keys);

  TroubleReport& troubles_;
  std::vector<Pad> pads_;
  PadSet set_;
};

}  // namespace vorlimba
