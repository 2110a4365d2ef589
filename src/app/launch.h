// What every game program does around its window, whichever window it is: the recording to
// show (--replay) and the one to write (--record), made before the window opens so that a bad
// one is told at once; the player's choices of size, full screen and sound, kept between runs;
// then the window wired, through the replay and the frame log the window tests read, to a
// platform core, the game and the sound.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/menu.h"
#include "platform/recorder.h"
#include "platform/script/events.h"
#include "platform/sound/output.h"
#include "platform/window/window_size.h"

namespace vorlimba::app {

struct Launch {
  bool replay = false;  // --replay: show `recording`
  std::vector<ScriptEvent> recording;
  std::unique_ptr<RecordingFile> record_file;  // to write, for --record
  // Where each game played is kept (empty: nowhere; a replay keeps nothing), under the
  // program's `version`, and who tells the player when it cannot be.
  std::string runs_folder;
  std::string version;
  std::function<void(const std::string& line)> warn;
};

// Reads the recording to show (--replay last: the latest game kept in the runs folder) and
// creates the recording's file, as `options` ask, and finds the runs folder. Returns empty, or
// the one line that says what is wrong (the program then exits with 2).
std::string PrepareLaunch(const Options& options, std::string_view version, Launch& launch);

// The player's choices kept in the settings file: the window opens as the player left it,
// unless the command line says otherwise (--scale asks for a window of that size), and each
// change of size, full screen or muting is saved as the player makes it. M mutes and unmutes,
// and the choice is kept; --mute only starts this run muted.
class KeptChoices final : public MenuActions {
 public:
  // Tells each line that needs telling (the settings file's warnings, a failed save).
  using Warn = std::function<void(const std::string& line)>;

  // Reads the settings file at `path` (SettingsPathFromEnvironment()), telling its warnings.
  KeptChoices(const Options& options, std::string path, Warn warn);
  KeptChoices(const KeptChoices&) = delete;
  KeptChoices& operator=(const KeptChoices&) = delete;

  // How the window opens; it tells these choices of the player's changes.
  const WindowSetup& setup() const { return setup_; }
  // The sound, once open (null: the game plays on silent), at the player's volume and muting.
  void SetSound(sound::Output* sound);
  // The window, once open, that the pause menu sizes (null: it has no size to choose).
  void SetWindow(SizedWindow* window) { window_ = window; }

  // The pause menu's view of the choices, and its changes, each kept as the player makes it.
  MenuChoices Choices() const override;
  void SetVolume(int volume) override;
  void StepSize(int step) override;
  void SetFullScreen(bool on) override;

 private:
  void Save();

  Warn warn_;
  Settings settings_;
  SettingsKeeper keeper_;
  WindowSetup setup_;
  bool muted_ = false;
  sound::Output* sound_ = nullptr;
  SizedWindow* window_ = nullptr;
};

// Runs the game in `window` until the window is closed (or the player quits from the pause
// menu); `sound` (may be null) plays each pass's cues as its frame is first shown and falls
// silent in a pause; the pause menu changes `choices` (may be null: nothing to change). Each
// game is kept in `launch.runs_folder` as it ends, and the one under way as the run ends.
// Returns empty once the run has ended, or the one line that says why the game could not
// start (the program then exits with 2).
std::string RunGame(Backend& window, Launch& launch, sound::Output* sound = nullptr,
                    MenuActions* choices = nullptr);

}  // namespace vorlimba::app
