// Every game played in the window is kept: its recording, from the window's load to the title
// that follows the game (or to the window's close), written whole into the player's runs
// folder when the game is over, where `vorlimba --replay last` finds the latest. The folder
// keeps what run_keeping.h says: the last 50 games, every one that reached the ending, 64 MiB
// at the most.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core.h"
#include "platform/os/files.h"
#include "platform/session_log.h"

namespace vorlimba::app {

// The runs folder: $XDG_DATA_HOME/vorlimba/runs, `home`/.local/share/vorlimba/runs when that is
// unset, empty or relative (as the XDG rules ask); empty when neither is an absolute path.
std::string RunsFolder(const char* xdg_data_home, const char* home);
// The runs folder of this user: as above on Linux and the like, %APPDATA%\Vorlimba\runs on
// Windows. Empty when there is no home to put it in.
std::string RunsFolderFromEnvironment();

// The path of the latest run kept in `folder`, or the one line that says there is none.
struct LatestRun {
  std::string path;
  std::string error;
};
LatestRun FindLatestRun(const std::string& folder);

// Watches play through each pass's first shown frame, and writes each game's recording out of
// the session's log once the game is over. Every failure is told once in a run, in one line,
// and the game goes on; the games after it are not kept.
class RunKeeper final : public PassObserver {
 public:
  using Warn = std::function<void(const std::string& line)>;
  // Keeps the runs in `folder`, their files opening with the header of `version`. `write`
  // stands in for the system's write(2) in tests, `now` for the clock that names the files.
  RunKeeper(std::string folder, std::string version, Warn warn, WriteFunction write = nullptr,
            std::function<std::time_t()> now = nullptr);

  // What the recorder writes into: the session's events.
  SessionLog& log() { return log_; }

  void FrameShown(uint64_t iteration, uint32_t now) override;
  // The window was closed: a game under way is kept as far as it went (its close left out, so
  // that a replay of it hands the game over where it was left).
  void Closed();

  // Where the last game went (empty before one was kept).
  const std::string& last_kept() const { return last_kept_; }

 private:
  // Writes the recording of the events up to `last` as the game that started at `started`.
  void Keep(uint64_t last);
  std::string Write(uint64_t last, std::string& path);
  void Fail(const std::string& why);

  std::string folder_;
  std::string version_;
  Warn warn_;
  WriteFunction write_;
  std::function<std::time_t()> now_;
  SessionLog log_;
  bool playing_ = false;
  bool ending_ = false;
  std::time_t started_ = 0;
  bool failed_ = false;
  std::string last_kept_;
};

}  // namespace vorlimba::app
