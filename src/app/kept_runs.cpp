#include "app/kept_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pwd.h>
#include <sys/file.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "game/state.h"
#include "platform/os/recording_file.h"
#include "platform/os/text.h"
#include "platform/run_keeping.h"

namespace vorlimba::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartPrefix = ".vorlimba-";
constexpr std::string_view kPartSuffix = ".keys.part";
constexpr size_t kPartTagSize = 8;

// A name that a kept game's temporary file has: .vorlimba-XXXXXXXX.keys.part, X a hex digit.
bool IsPartName(std::string_view name) {
  if (name.size() != kPartPrefix.size() + kPartTagSize + kPartSuffix.size() ||
      !name.starts_with(kPartPrefix) || !name.ends_with(kPartSuffix)) {
    return false;
  }
  const std::string_view tag = name.substr(kPartPrefix.size(), kPartTagSize);
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Takes away the temporary files of games whose writing was cut short (the program killed
// half-way): only regular files under those names, and only those no one is writing now (a
// writer holds its file locked; Windows refuses to remove a file open elsewhere by itself).
void RemoveLeftParts(const fs::path& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!IsPartName(path.filename().string())) continue;
    std::error_code ignored;
    if (fs::symlink_status(path, ignored).type() != fs::file_type::regular) continue;
#ifdef _WIN32
    fs::remove(path, ignored);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
#endif
  }
}

// Makes `dir` and the folders above it that are missing, private to the player as the XDG
// rules ask. Empty, or why not.
std::string MakeFolder(const fs::path& dir) {
  std::error_code error;
  if (fs::is_directory(dir, error)) return {};
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (std::string why = MakeFolder(parent); !why.empty()) return why;
  }
#ifdef _WIN32
  fs::create_directory(dir, error);
  if (error) return error.message();
#else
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
  playing_ = false;
  Keep(UINT64_MAX);
}

void RunKeeper::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  std::string line = why;
  std::replace(line.begin(), line.end(), '\n', ' ');
  warn_("warning: " + line + "; the games of this run are not kept, the game goes on");
}

void RunKeeper::Keep(uint64_t last) {
  if (failed_ || folder_.empty()) return;
  if (log_.full()) {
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
    if (fs::symlink_status(it->path(), ignored).type() != fs::file_type::regular) continue;
    const uintmax_t size = fs::file_size(it->path(), ignored);
    if (!ignored) kept.push_back({it->path().filename().string(), size});
  }
  for (const std::string& name : RunsToDrop(kept)) {
    std::error_code ignored;
    fs::remove(dir / name, ignored);
  }
}

std::string RunKeeper::Write(uint64_t last, std::string& path) {
  const fs::path dir(folder_);
  if (std::string why = MakeFolder(dir); !why.empty()) return why;
  RemoveLeftParts(dir);

  // A temporary name of the game's own and a random one, so that two games keeping a run at
  // once do not write into each other's file.
  std::random_device random;
  int fd = -1;
  fs::path temporary;
  int reason = 0;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    char tag[kPartTagSize + 1];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    temporary = dir / (std::string(kPartPrefix) + tag + std::string(kPartSuffix));
    fd = ::open(temporary.string().c_str(),
                O_WRONLY | O_CREAT | O_EXCL | kCloseOnExec | kOpenBinary, 0666);
    reason = errno;
    if (fd < 0 && reason != EEXIST) break;
  }
  if (fd < 0) return std::strerror(reason);
#ifndef _WIN32
  ::flock(fd, LOCK_EX | LOCK_NB);
#endif
  auto done = [&fd] {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  auto give_up = [&](std::string why) {
    done();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return why;
  };

  std::tm local{};
  const std::time_t started = started_;
  if (localtime_r(&started, &local) == nullptr) local = std::tm{};
  reason = WriteAll(fd, RecordingOpening(version_, started), write_);
  if (reason == 0) {
    log_.Lines(last, false, [&](std::string_view piece) {
      reason = WriteAll(fd, piece, write_);
      return reason == 0;
    });
  }
  if (reason != 0) return give_up(std::strerror(reason));
#ifdef _WIN32
  // Windows names and removes no file that is still open. Elsewhere the file stays open, and
  // locked, until it has its name.
  done();
#endif

  // A hard link gives the file its name only where no file has that name yet; where the file
  // system has no hard links, a rename onto a name found free does the same but for a race.
  std::error_code error;
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = dir / RunName(local, n, ending_);
    fs::create_hard_link(temporary, target, error);
    if (!error) {
      fs::remove(temporary, error);
      done();
      path = target.string();
      return {};
    }
    std::error_code taken;
    if (fs::exists(fs::symlink_status(target, taken))) continue;
    fs::rename(temporary, target, error);
    if (!error) {
      done();
      path = target.string();
      return {};
    }
    break;
  }
  return give_up(error ? error.message() : "a thousand games were started this second");
}

}  // namespace vorlimba::app
