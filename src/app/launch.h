// What every game program does around its window, whichever window it is: the recording to
// show (--replay) and the one to write (--record), made before the window opens so that a bad
// one is told at once; then the window wired, through the replay and the frame log the window
// tests read, to a platform core and the game.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/recorder.h"
#include "platform/script/events.h"

namespace vorlimba::app {

struct Launch {
  bool replay = false;  // --replay: show `recording`
  std::vector<ScriptEvent> recording;
  std::unique_ptr<RecordingFile> record_file;  // to write, for --record
};

// Reads the recording to show and creates the recording's file, as `options` ask. Returns
// empty, or the one line that says what is wrong (the program then exits with 2).
std::string PrepareLaunch(const Options& options, std::string_view version, Launch& launch);

// Runs the game in `window` until the window is closed, which ends the process; `heard` (may
// be null) hears each pass as its frame is first shown. Returns only when the game cannot
// start, with the one line that says why (the program exits with 2).
std::string RunGame(Backend& window, Launch& launch, PassObserver* heard = nullptr);

}  // namespace vorlimba::app
