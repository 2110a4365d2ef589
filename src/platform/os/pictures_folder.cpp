#include "platform/os/pictures_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

namespace vorlimba {

namespace {

bool Named(const char* value) {
  return value != nullptr && *value != '\0';
}

// The folder a line of user-dirs.dirs gives for `key`, or nothing when the line is another's,
// a comment, or of a form the desktop does not write.
std::optional<std::string> UserDirLine(std::string_view line, std::string_view key,
                                       const std::string& home) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
  line.remove_prefix(first);
  if (line.substr(0, key.size()) != key) return std::nullopt;
  line.remove_prefix(key.size());
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  // The quoted value, with its backslash escapes undone.
  std::string value;
  bool closed = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value += line[i];
    }
  }
  // No folder's name holds a NUL byte: a line with one is not the desktop's.
  if (!closed || value.find('\0') != std::string::npos) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  if (value.compare(0, kHome.size(), kHome) == 0 &&
      (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    if (home.empty()) return std::nullopt;
    return home + value.substr(kHome.size());
  }
  if (!value.empty() && value.front() == '/') return value;
  return std::nullopt;
}

// The text of the file at `path` when it is a regular file of at most kUserDirsLimit bytes;
// nothing for anything else. A FIFO, a device or a link to one is never waited on or read.
std::optional<std::string> ReadSmallRegularFile(const std::string& path) {
#ifdef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
#endif
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size <= static_cast<off_t>(kUserDirsLimit)) {
    text.emplace();
    char block[4096];
    for (;;) {
      const auto got = ::read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        text.reset();
        break;
      }
      if (got == 0) break;
      text->append(block, static_cast<size_t>(got));
      // A file that grows as it is read is no settings file of the desktop's.
      if (text->size() > kUserDirsLimit) {
        text.reset();
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<std::string> PicturesFolderInUserDirs(std::string_view text,
                                                    const std::string& home) {
  std::optional<std::string> found;
  // As the desktop reads it, the last line for the key wins.
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    if (auto folder = UserDirLine(text.substr(0, end), "XDG_PICTURES_DIR", home)) {
      found = std::move(folder);
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return found;
}

std::string DesktopPicturesFolder(const char* home, const char* config_home) {
  const std::string home_dir = Named(home) ? home : "";
  std::string config;
  if (Named(config_home) && config_home[0] == '/') {
    config = config_home;
  } else if (!home_dir.empty()) {
    config = home_dir + "/.config";
  }
  if (!config.empty()) {
    if (const auto text = ReadSmallRegularFile(config + "/user-dirs.dirs")) {
      if (auto found = PicturesFolderInUserDirs(*text, home_dir)) return *found;
    }
  }
  return home_dir.empty() ? std::string() : home_dir + "/Pictures";
}

}  // namespace vorlimba
