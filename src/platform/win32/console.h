// Text for the player from a program with no console window of its own (a GUI program):
// --help, --version and errors go to where its standard output or error already lead (a file
// or a pipe), else to the console of the program it was started from (a Command Prompt), else
// into a message box.
#pragma once

#include <string_view>

namespace vorlimba::win32 {

// A warning goes where errors go, but never into a message box: the game goes on, and a box
// would stop it until the player closes it.
// A note (where a screenshot went) goes where the output goes, and likewise never into a box.
enum class Stream : unsigned char { Output, Error, Warning, Note };

// Writes `text` (UTF-8, whole lines) for the player.
void TellPlayer(Stream stream, std::string_view text);

}  // namespace vorlimba::win32
