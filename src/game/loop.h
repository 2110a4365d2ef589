// The game's entry points: the only ways the platform calls into the game.
#pragma once

#include "platform/platform.h"

namespace vorlimba {

// The game, as a program hands it to the platform.
extern const GameModule kGame;

// Shows the window and runs the game's loop for the life of the process.
[[noreturn]] void Main();
// One pass of that loop: a title frame, or a game frame with its pacing sleep, each ended by
// the event pump.
void MainIteration();
// The one-second tick of Timer1.
void Timer1_Timer();

}  // namespace vorlimba
