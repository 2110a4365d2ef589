#include "app/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/options.h"
#include "platform/script/text.h"

namespace vorlimba::app {

namespace {

// The same bound as --scale's: a factor no screen could hold is a file that makes no sense.
constexpr int kMaxScale = 1000;
// The file is three short lines; anything much longer is not ours.
constexpr size_t kMaxFileSize = 64 * 1024;
// Paths in messages are quoted in full (up to any path's length), never cut.
constexpr size_t kPathChars = PATH_MAX;

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Quoted(std::string_view text) {
  return Quote(text);
}

std::string QuotedPath(std::string_view path) {
  return Quote(path, kPathChars);
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// Makes every missing directory above `path`, private to the user as the XDG rules ask.
bool MakeParents(const std::string& path, int& error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  return true;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings result;
  Settings& s = result.settings;
  bool in_window = false;
  bool fullscreen_seen = false;
  int line_number = 0;
  auto problem = [&](std::string what) {
    result.settings = Settings{};
    result.problem = "line " + std::to_string(line_number) + ": " + std::move(what);
    return result;
  };

  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
    line = Trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']') return problem("a section header ends with ]: " + Quoted(line));
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name != "window") return problem("unknown section " + Quoted(name));
      in_window = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return problem("expected name = value, not " + Quoted(line));
    }
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (!in_window) return problem(Quoted(name) + " is outside the [window] section");

    if (name == "scale") {
      if (s.scale) return problem("scale is given twice");
      int factor = 0;
      const char* last = value.data() + value.size();
      const auto [stop, ec] = std::from_chars(value.data(), last, factor);
      const bool digits_only =
          !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
      if (!digits_only || ec != std::errc{} || stop != last || factor < 1 || factor > kMaxScale) {
        return problem("scale must be a whole number from 1 to " + std::to_string(kMaxScale) +
                       ", not " + Quoted(value));
      }
      s.scale = factor;
    } else if (name == "fullscreen") {
      if (fullscreen_seen) return problem("fullscreen is given twice");
      if (value != "true" && value != "false") {
        return problem("fullscreen must be true or false, not " + Quoted(value));
      }
      s.fullscreen = value == "true";
      fullscreen_seen = true;
    } else {
      return problem("unknown setting " + Quoted(name));
    }
  }
  return result;
}

std::string FormatSettings(int scale, bool fullscreen) {
  return "[window]\nscale = " + std::to_string(scale) +
         "\nfullscreen = " + (fullscreen ? "true" : "false") + "\n";
}

std::string SettingsPath(const char* xdg_config_home, const char* home) {
  std::string base;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    base = xdg_config_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/") + ".config";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  return base + (base == "/" ? "" : "/") + "vorlimba/settings.ini";
}

std::string SettingsPathFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return SettingsPath(std::getenv("XDG_CONFIG_HOME"), home);
}

LoadedSettings LoadSettings(const std::string& path) {
  LoadedSettings loaded;
  auto ignore = [&](const std::string& reason) {
    loaded.settings = Settings{};
    loaded.warning = "ignoring " + QuotedPath(path) + ": " + reason;
    return loaded;
  };
  if (path.empty()) return loaded;

  // Not blocking: a FIFO put where the file should be must not hang the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return loaded;  // the first run
    return ignore("cannot open it: " + ErrnoText(errno));
  }
  struct stat info {};
  std::string text;
  std::string failure;
  if (fstat(fd, &info) != 0) {
    failure = "cannot read it: " + ErrnoText(errno);
  } else if (!S_ISREG(info.st_mode)) {
    failure = "it is not a regular file";
  } else if (static_cast<size_t>(info.st_size) > kMaxFileSize) {
    failure = "it is larger than a settings file can be";
  } else {
    std::vector<char> buffer(kMaxFileSize + 1);
    size_t used = 0;
    while (used < buffer.size()) {
      const ssize_t got = read(fd, buffer.data() + used, buffer.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = "cannot read it: " + ErrnoText(errno);
        break;
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    if (failure.empty() && used > kMaxFileSize) {
      failure = "it is larger than a settings file can be";
    }
    text.assign(buffer.data(), used);
  }
  close(fd);
  if (!failure.empty()) return ignore(failure);
  if (text.find('\0') != std::string::npos) return ignore("it is not a text file");

  ParsedSettings parsed = ParseSettings(text);
  if (!parsed.problem.empty()) return ignore(parsed.problem);
  loaded.settings = parsed.settings;
  return loaded;
}

std::string SaveSettings(const std::string& path, int scale, bool fullscreen) {
  if (path.empty()) return "cannot save the settings: there is no home directory to keep them in";
  auto fail = [&path](const std::string& reason) {
    return "cannot save the settings to " + QuotedPath(path) + ": " + reason;
  };

  // A settings file that is a link (kept with the user's other dotfiles) stays one: the file
  // it points to is the one replaced.
  std::string target = path;
  struct stat link_info {};
  if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    } else {
      return fail("it is a link that leads nowhere (" + ErrnoText(errno) + ")");
    }
  }

  int error = 0;
  if (!MakeParents(target, error)) return fail(ErrnoText(error));
  const size_t slash = target.rfind('/');
  std::string temporary = target.substr(0, slash + 1) + ".settings.ini.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(ErrnoText(errno));

  const std::string text = FormatSettings(scale, fullscreen);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      break;
    }
    written += static_cast<size_t>(put);
  }
  // On the disk before it takes the old file's place, so a crash leaves one or the other.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return fail(ErrnoText(error));
  }
  return {};
}

}  // namespace vorlimba::app
