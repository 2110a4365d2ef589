// The window program, whichever window it opens (SDL's, or Windows' own): from its command
// line to its window's close, the same steps, with only the telling of lines and the opening
// of the window and the sound device its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/sound/output.h"
#include "platform/window/window_size.h"

namespace vorlimba::app {

struct WindowProgram {
  enum class Line : uint8_t {
    Output,   // what the player asked for (--help, --version), as it is
    Warning,  // one line, without its end: the game goes on
    Error,    // one line, without its end: the program ends
  };
  std::function<void(Line, const std::string&)> say;
  // Opens the window, still hidden, or says why not in `error`.
  std::function<std::unique_ptr<Backend>(const WindowSetup&, OpenError& error)> open_window;
  // Opens the sound device, or says why not in `failure`: the game then plays on, silent.
  std::function<std::unique_ptr<sound::Output>(std::string& failure)> open_sound;
};

// Runs the game as `args` (the command line's arguments, after the program's name) ask, with
// the program's `version`: until the window is closed (status 0), or until the command line,
// a recording or the window fails (1 when the window cannot open, 2 otherwise). The window
// and the sound are closed by their owner here, as the run returns.
int RunWindowProgram(const std::vector<std::string>& args, std::string_view version,
                     const WindowProgram& program);

}  // namespace vorlimba::app
