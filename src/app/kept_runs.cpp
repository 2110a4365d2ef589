/*
 * Turns the games of a session into files, one for each game. RunKeeper follows the shared game
 * state `gs` from pass to pass, notes the start and the ending, and calls Keep when the game is
 * over or the window closes under it. Keep has Write put the recording into a new file, then thins
 * out the folder. The first failure goes through Fail, which warns and stops the keeping from then
 * on. The folder and latest-run lookups need no RunKeeper.
 */
#include "app/kept_runs.h"

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pwd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "game/state.h"
#include "platform/os/new_file.h"
#include "platform/os/recording_file.h"
#include "platform/os/text.h"
#include "platform/run_keeping.h"

namespace vorlimba::app {

namespace fs = std::filesystem;

namespace {

// Makes `dir` and the folders above it that are missing, private to the player as the XDG
// rules ask. Empty, or why not.
std::string MakeFolder(const fs::path& dir) {
  std::error_code error;
  if (fs::is_directory(dir, error)) return {};
  const fs::path parent = dir.parent_path();
  // The recursion ends at the first folder that exists, at a root, which is its own parent, or
  // where a relative path has no parent left.
  if (!parent.empty() && parent != dir) {
    if (std::string why = MakeFolder(parent); !why.empty()) return why;
  }
#ifdef _WIN32
  fs::create_directory(dir, error);
  if (error) return error.message();
#else
  // EEXIST is let through because another process may have made the folder since the first check;
  // the check below tells whether it really is a folder.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
#endif
  if (!fs::is_directory(dir, error)) {
    return Quote(dir.string()) + " is not a folder";
  }
  return {};
}

}  // namespace

std::string RunsFolder(const char* xdg_data_home, const char* home) {
  std::string base;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/") + ".local/share";
  } else {
    return {};
  }
  // Trailing slashes go, so "/data//" gives "/data/vorlimba/runs". A lone "/" stays, and the line
  // below then adds no second slash: "/vorlimba/runs".
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  return base + (base == "/" ? "" : "/") + "vorlimba/runs";
}

std::string RunsFolderFromEnvironment() {
#ifdef _WIN32
  // Beside the settings, in the roaming application data folder.
  const std::string settings = SettingsPathFromEnvironment();
  const size_t slash = settings.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  return settings.substr(0, slash + 1) + "runs";
#else
  const char* home = std::getenv("HOME");
  // Without a usable HOME, the home folder comes from the user database. RunsFolder copes with a
  // null `home`.
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return RunsFolder(std::getenv("XDG_DATA_HOME"), home);
#endif
}

LatestRun FindLatestRun(const std::string& folder) {
  LatestRun latest;
  if (folder.empty()) {
    latest.error = "--replay last: there is no home folder to keep games in";
    return latest;
  }
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened leaves the list empty, so it is reported as holding no game.
  for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) names.push_back(it->path().filename().string());
  }
  const std::optional<std::string> newest = NewestRun(names);
  if (!newest) {
    latest.error = "--replay last: no game is kept in " + Quote(folder) + " yet";
    return latest;
  }
  latest.path = (fs::path(folder) / *newest).string();
  return latest;
}

// An empty `now` becomes the system clock, so now_ can be called unchecked. Ignoring SIGXFSZ
// applies to the whole process: a write past the limit then returns an error.
RunKeeper::RunKeeper(std::string folder, std::string version, Warn warn, WriteFunction write,
                     std::function<std::time_t()> now)
    : folder_(std::move(folder)),
      version_(std::move(version)),
      warn_(std::move(warn)),
      write_(write),
      now_(now ? std::move(now) : [] { return std::time(nullptr); }) {
  // A full disk or a file size limit must fail a write, not end the game.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void RunKeeper::FrameShown(uint64_t iteration, uint32_t /*now*/) {
  const bool in_game = gs.InGame != 0;
  if (!playing_ && in_game) {
    playing_ = true;
    ending_ = false;
    started_ = now_();
  }
  if (!playing_) return;
  // Once set, this stays until the next game starts, even if EndingOn is cleared before the last
  // pass.
  if (gs.EndingOn != 0) ending_ = true;
  // The pass that ended the game is the first of the title: its recording goes as far as the
  // events that pass saw (the tick that ended the game among them), no further.
  if (!in_game) {
    playing_ = false;
    Keep(iteration);
  }
}

void RunKeeper::Closed() {
  if (!playing_) return;
  // Cleared first, so that a second call keeps nothing.
  playing_ = false;
  // The largest iteration there is, so no event is cut off for coming too late.
  Keep(UINT64_MAX);
}

void RunKeeper::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  std::string line = why;
  // A reason may hold line breaks, and the warning has to stay one line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  warn_("warning: " + line + "; the games of this run are not kept, the game goes on");
}

void RunKeeper::Keep(uint64_t last) {
  // An empty folder name turns keeping off without a warning.
  if (failed_ || folder_.empty()) return;
  if (log_.full()) {
    // Shifting right by 20 turns bytes into MiB: 67108864 >> 20 is 64.
    Fail("this run's recording has grown past what is kept in memory (" +
         std::to_string(SessionLog::kMaxBytes >> 20) + " MiB)");
    return;
  }
  std::string path;
  if (const std::string why = Write(last, path); !why.empty()) {
    Fail("cannot keep the game in " + Quote(folder_) + ": " + why);
    return;
  }
  last_kept_ = path;
  // What the folder keeps: the files that are runs, by name and size.
  std::vector<KeptRun> kept;
  std::error_code error;
  const fs::path dir(folder_);
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // symlink_status does not follow links, so a symbolic link is never counted or dropped.
    if (fs::symlink_status(it->path(), ignored).type() != fs::file_type::regular) continue;
    const uintmax_t size = fs::file_size(it->path(), ignored);
    if (!ignored) kept.push_back({it->path().filename().string(), size});
  }
  // The game just written is in the list too, so the limits take it into account.
  for (const std::string& name : RunsToDrop(kept)) {
    std::error_code ignored;
    // A file that cannot be removed is no failure: the new game is already kept, and the next Keep
    // lists the folder afresh.
    fs::remove(dir / name, ignored);
  }
}

std::string RunKeeper::Write(uint64_t last, std::string& path) {
  if (std::string why = MakeFolder(fs::path(folder_)); !why.empty()) return why;
  std::tm local{};
  const std::time_t started = started_;
  if (localtime_r(&started, &local) == nullptr) local = std::tm{};
  // The name comes from the game's start time, with `n` to tell apart games of the same second. It
  // also takes ending_, as RunsToDrop is given nothing but names and sizes.
  const NewFile file = WriteNewFile(
      folder_, {[&](int n) { return RunName(local, n, ending_); }, kRunExtension}, [&](int fd) {
        int reason = WriteAll(fd, RecordingOpening(version_, started), write_);
        // Events follow only if the opening was written. Each piece reports back whether it was
        // written, and a nonzero `reason` is handed on as the failure.
        if (reason == 0) {
          log_.Lines(last, false, [&](std::string_view piece) {
            reason = WriteAll(fd, piece, write_);
            return reason == 0;
          });
        }
        return reason;
      });
  if (file.failure == NewFileFailure::kNoFreeName) {
    return "a thousand games were started this second";
  }
  if (file.failure != NewFileFailure::kNone) return file.reason;
  // Set only on success; Keep reads it only when the returned reason is empty.
  path = file.path;
  return {};
}

}  // namespace vorlimba::app
