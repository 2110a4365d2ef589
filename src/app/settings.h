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
// A [keys] section, which the player writes and the game only reads, binds the keys:
//
//   [keys]
//   left = A, Left
//   fire = Space, LeftCtrl
//
// The file is the player's, who may edit it. A missing file is a first run. A file that cannot
// be read is ignored with one warning and never replaced: the choices made in that run last
// until it ends. One made read-only is not replaced either. A line that makes no sense is one
// warning naming the line, and the other lines still count. Rewriting it changes only the
// game's own values: comments, blank lines, line ends, a byte-order mark, the file's
// permissions, and the keys and sections it does not know (a newer version's) stay as they
// were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_bindings.h"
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
  // [keys] left, right, fire, start, pause, mute: the keys of each job, in place of its
  // defaults; none: the defaults. The game reads them and never writes them.
  ChosenKeys keys;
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

// Reads the text of a settings file (after a UTF-8 byte-order mark, if it has one). Blank
// lines and lines starting with # or ; are comments; every other line is a section header
// `[name]` or `name = value`, either perhaps followed by a comment that starts with # or ;
// after a space (`scale = 2 # two`). Section and key names are the same in capitals or small
// letters. Of a key given more than once, the last good value counts. A line that is neither,
// a value the game cannot take, or a key of the game's outside its section is a problem, and
// so is a number out of its range, which counts as the nearest allowed.
ParsedSettings ParseSettings(std::string_view text);

// How this system's text files end their lines, for a file that does not say.
#ifdef _WIN32
inline constexpr std::string_view kNewLine = "\r\n";
#else
inline constexpr std::string_view kNewLine = "\n";
#endif

// The text of the file `text` with the game's values set to `settings`: the line of each of
// the game's keys that counts (the last) gets its value, keeping the name as written and any
// comment after the value; a key the file lacks joins the end of its section, and a section
// the file lacks the end of the file. Every other line stays as it was. New lines end as the
// file's lines do, or with `new_line` in a file that has none. From an empty text: exactly
// the form shown above.
std::string UpdateSettingsText(std::string_view text, const Settings& settings,
                               std::string_view new_line = kNewLine);

// Where the file is: under XDG_CONFIG_HOME when it is an absolute path (a relative one is
// ignored, as the XDG base directory rules say), else under `home`/.config. Empty when neither
// names a place.
std::string SettingsPath(const char* xdg_config_home, const char* home);
// The same from this process's environment, with the password database's home directory when
// HOME is not set.
std::string SettingsPathFromEnvironment();

struct LoadedSettings {
  Settings settings;
  // One line each: "ignoring '<path>': <reason>; ..." when the file exists but cannot be read
  // (the settings are then the defaults, and the line says that they will not be saved), or
  // "ignoring line N of '<path>': <reason>" for each line that makes no sense or value out of
  // range. Empty when the file is good or missing.
  std::vector<std::string> warnings;
  bool unreadable = false;  // the file is there but could not be read
};
LoadedSettings LoadSettings(const std::string& path);

struct SaveResult {
  // Empty, or one line "cannot save the settings to '<path>': <reason>".
  std::string failure;
  // Empty, or one line on what went wrong in a save that was still made.
  std::string warning;
};

// Writes the file whole: the file as it now is (nothing when it is missing), updated with
// `settings`, written to a new file in the same directory that is then renamed over the old
// one, so a reader never sees half of it. A file that cannot be read, and one that is
// read-only, are left as they are. Makes the directories it needs, and removes the new files
// that saves killed half-way left behind (their names, and only theirs, have the game's
// mark). Where `path` is a symbolic link to a regular file, that file is replaced and the
// link stays. `write` stands in for the system's write(2) in tests.
SaveResult SaveSettings(const std::string& path, const Settings& settings,
                        WriteFunction write = nullptr);

// Reads the settings at the start and saves them as the player changes them. A save that
// fails says so once a run: a full or read-only disk stays so for every later change, and one
// line is enough; after a file that could not be read, its warning was that line.
class SettingsKeeper {
 public:
  explicit SettingsKeeper(std::string path) : path_(std::move(path)) {}

  // LoadSettings of the keeper's file.
  LoadedSettings Load();
  // The line to tell: a failure, the first time a save fails in this run; or a warning of a
  // save that was made, the first time there is one; empty otherwise.
  std::string Save(const Settings& settings);

 private:
  std::string path_;
  bool warned_ = false;
  bool warned_of_a_save_ = false;
};

}  // namespace vorlimba::app
