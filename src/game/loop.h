// The game's entry points: the only ways the platform calls into the game.
#pragma once

namespace vorlimba {

// Shows the window and runs the game's loop for the life of the process.
[[noreturn]] void Main();
// The one-second tick of Timer1.
void Timer1_Timer();

}  // namespace vorlimba
