// The settings the game keeps between runs: the window's factor and whether it was full screen,
// in $XDG_CONFIG_HOME/vorlimba/settings.ini (~/.config/vorlimba/settings.ini when that is not
// set). The game writes the file whenever the player changes either; it looks like this:
//
//   [window]
//   scale = 3
//   fullscreen = false
//
// A missing file is a first run. A file that cannot be read or makes no sense is ignored with
// one warning: the game starts with the defaults all the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlimba::app {

struct Settings {
  std::optional<int> scale;  // the factor the player last chose; none: the desktop's
  bool fullscreen = false;
};

struct ParsedSettings {
  Settings settings;
  std::string problem;  // what makes no sense, on one line; empty when the text is good
};

// Reads the text of a settings file. Blank lines and lines starting with # or ; are skipped;
// every other line is a section header or `name = value` in the [window] section. Anything
// else, a name given twice or a value out of range is a problem, and the settings are then
// the defaults.
ParsedSettings ParseSettings(std::string_view text);

// The whole file for these choices, exactly in the form shown above.
std::string FormatSettings(int scale, bool fullscreen);

// Where the file is: under XDG_CONFIG_HOME when it is an absolute path (a relative one is
// ignored, as the XDG base directory rules say), else under `home`/.config. Empty when neither
// names a place.
std::string SettingsPath(const char* xdg_config_home, const char* home);
// The same from this process's environment, with the password database's home directory when
// HOME is not set.
std::string SettingsPathFromEnvironment();

struct LoadedSettings {
  Settings settings;
  // "ignoring '<path>': <reason>" when the file exists but cannot be read or makes no sense;
  // empty when it is good or missing.
  std::string warning;
};
LoadedSettings LoadSettings(const std::string& path);

// Writes the file whole: a new file in the same directory, renamed over the old one, so a
// reader never sees half of it. Makes the directories it needs. Where `path` is a symbolic
// link, the file it points to is replaced and the link stays. Returns empty, or one line
// "cannot save the settings to '<path>': <reason>".
std::string SaveSettings(const std::string& path, int scale, bool fullscreen);

}  // namespace vorlimba::app
