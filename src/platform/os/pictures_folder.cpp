#include "platform/os/pictures_folder.h"

#include <algorithm>
#include <fstream>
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
  if (!closed) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  if (value.compare(0, kHome.size(), kHome) == 0 &&
      (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    if (home.empty()) return std::nullopt;
    return home + value.substr(kHome.size());
  }
  if (!value.empty() && value.front() == '/') return value;
  return std::nullopt;
}

}  // namespace

std::string DesktopPicturesFolder(const char* home, const char* config_home) {
  const std::string home_dir = Named(home) ? home : "";
  std::string config;
  if (Named(config_home) && config_home[0] == '/') {
    config = config_home;
  } else if (!home_dir.empty()) {
    config = home_dir + "/.config";
  }
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    std::optional<std::string> found;
    // As the desktop reads it, the last line for the key wins.
    while (std::getline(dirs, line)) {
      if (auto folder = UserDirLine(line, "XDG_PICTURES_DIR", home_dir)) found = std::move(folder);
    }
    if (found) return *found;
  }
  return home_dir.empty() ? std::string() : home_dir + "/Pictures";
}

}  // namespace vorlimba
