// The settings the game keeps between runs, in $XDG_CONFIG_HOME/vorlimba/settings.ini
// (~/.config/vorlimba/settings.ini when that is not set). The game writes the file whenever the
// player changes a setting; made from nothing, it looks like this:
//
//   [window]
//   scale = 3
//   fullscreen = false
//
//   [sound]
//   volume = 70
//   muted = false
//
// The player may edit it. A missing file is a first run. A file that cannot be read is ignored
// with one warning; a line in it that makes no sense is one warning naming the line, and the
// other lines still count. Rewriting it changes only the game's own values: comments, blank
// lines, and the keys and sections it does not know (a newer version's) stay as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"

namespace vorlimba::app {

// The game's own values. Each is a row in the table of keys in settings.cpp, which reads and
// writes it: a new setting is a member here and a row there.
struct Settings {
  // [window] scale: the factor the player last chose; none: the desktop's.
  std::optional<int> scale;
  bool fullscreen = false;  // [window] fullscreen
  int volume = 70;          // [sound] volume: 0 (silent) to 100 (full)
  bool muted = false;       // [sound] muted: M mutes and unmutes
};

// A line that makes no sense: its number (from 1) and what is wrong with it, on one line.
struct SettingsProblem {
  int line = 0;
  std::string what;
};

struct ParsedSettings {
  Settings settings;
  std::vector<SettingsProblem> problems;  // in file order; those lines count for nothing
};

// Reads the text of a settings file. Blank lines and lines starting with # or ; are comments;
// every other line is a section header `[name]` or `name = value`. A line that is neither, a
// value the game cannot take, a key of the game's outside its section, or a key given twice
// in its section (the first counts) is a problem.
ParsedSettings ParseSettings(std::string_view text);

// The text of the file `text` with the game's values set to `settings`: the first line of each
// of the game's keys gets its value and any later one of the same key goes; a key the file
// lacks joins the end of its section, and a section the file lacks the end of the file.
// Every other line stays as it was. From an empty text: exactly the form shown above.
std::string UpdateSettingsText(std::string_view text, const Settings& settings);

// Where the file is: under XDG_CONFIG_HOME when it is an absolute path (a relative one is
// ignored, as the XDG base directory rules say), else under `home`/.config. Empty when neither
// names a place.
std::string SettingsPath(const char* xdg_config_home, const char* home);
// The same from this process's environment, with the password database's home directory when
// HOME is not set.
std::string SettingsPathFromEnvironment();

struct LoadedSettings {
  Settings settings;
  // One line each: "ignoring '<path>': <reason>" when the file exists but cannot be read (the
  // settings are then the defaults), or "ignoring line N of '<path>': <reason>" for each line
  // that makes no sense. Empty when the file is good or missing.
  std::vector<std::string> warnings;
};
LoadedSettings LoadSettings(const std::string& path);

// Writes the file whole: the file as it now is, updated with `settings` (or their form above
// when it is missing or cannot be read), written to a new file in the same directory that is
// then renamed over the old one, so a reader never sees half of it. Makes the directories it
// needs, and removes the new files that a save killed half-way left behind. Where `path` is a
// symbolic link, the file it points to is replaced and the link stays. Returns empty, or one
// line "cannot save the settings to '<path>': <reason>". `write` stands in for the system's
// write(2) in tests.
std::string SaveSettings(const std::string& path, const Settings& settings,
                         WriteFunction write = nullptr);

// Saves the settings as the player changes them. A save that fails says so once a run: a full
// or read-only disk stays so for every later change, and one line is enough.
class SettingsKeeper {
 public:
  explicit SettingsKeeper(std::string path) : path_(std::move(path)) {}

  // The failure's line the first time a save fails in this run; empty otherwise.
  std::string Save(const Settings& settings);

 private:
  std::string path_;
  bool warned_ = false;
};

}  // namespace vorlimba::app
