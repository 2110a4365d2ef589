// The settings file: which texts are good and what they say, which make no sense, where the
// file lives, and that reading never stops the game and writing never leaves half a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/settings_file.h"

namespace vorlimba::app {
namespace {

namespace fs = std::filesystem;

// The game's values as the cases below spell them.
Settings Values(std::optional<int> scale, bool fullscreen) {
  Settings settings;
  settings.scale = scale;
  settings.fullscreen = fullscreen;
  return settings;
}
Settings Sound(Settings settings, int volume, bool muted) {
  settings.volume = volume;
  settings.muted = muted;
  return settings;
}

void ExpectValues(const Settings& got, const Settings& want, const std::string& text) {
  EXPECT_EQ(got.scale, want.scale) << text;
  EXPECT_EQ(got.fullscreen, want.fullscreen) << text;
  EXPECT_EQ(got.volume, want.volume) << text;
  EXPECT_EQ(got.muted, want.muted) << text;
}

TEST(SettingsText, GoodFiles) {
  struct Case {
    const char* text;
    Settings want;
  };
  const Case cases[] = {
      {"[window]\nscale = 3\nfullscreen = false\n", Values(3, false)},  // as the game writes it
      {"[window]\nscale = 1\nfullscreen = true\n", Values(1, true)},
      {"", Values(std::nullopt, false)},  // an empty file says nothing
      {"[window]\n", Values(std::nullopt, false)},
      {"[window]\nfullscreen = true\n", Values(std::nullopt, true)},
      {"[window]\nscale = 12", Values(12, false)},                          // no newline at the end
      {"[window]\r\nscale = 2\r\nfullscreen = true\r\n", Values(2, true)},  // edited on Windows
      {"# Vorlimba\n\n; the window\n[ window ]\n  scale=4  \n\tfullscreen\t=\tfalse\n",
       Values(4, false)},
      {"[window]\nfullscreen = false\nscale = 1000\n", Values(1000, false)},
      {"[window]\nscale = 2\n\n[sound]\nvolume = 40\nmuted = true\n",
       Sound(Values(2, false), 40, true)},
      {"[sound]\nvolume = 0\n", Sound(Values(std::nullopt, false), 0, false)},
      {"[sound]\nvolume = 100\nmuted = false\n", Sound(Values(std::nullopt, false), 100, false)},
      // A newer version's keys and sections are not this version's business.
      {"[window]\nscale = 2\nvsync = on\n[sound]\nvolume = 3\n[window]\nfullscreen = true\n",
       Sound(Values(2, true), 3, false)},
      {"[sound]\nreverb = 9\nvolume = 55\n", Sound(Values(std::nullopt, false), 55, false)},
      {"[controls]\nscale = huge\nfire = Space\n[window]\nscale = 5\n", Values(5, false)},
      {"theme = dark\n[window]\nscale = 6\n", Values(6, false)},
      // Notepad's "UTF-8 with BOM".
      {"\xEF\xBB\xBF[window]\nscale = 2\n", Values(2, false)},
      {"\xEF\xBB\xBF\r\n[window]\r\nscale = 2\r\n", Values(2, false)},
      // Names in capitals or small letters alike.
      {"[Sound]\nVolume=20\nMUTED = true\n[WINDOW]\nScale = 4\n",
       Sound(Values(4, false), 20, true)},
      // A comment after a value or a header.
      {"[window] # mine\nscale = 2 # two\nfullscreen = true\t; big\n[sound] ;\nvolume = 30 #\n",
       Sound(Values(2, true), 30, false)},
      // Of a key given again, the last counts.
      {"[window]\nscale = 2\nscale = 3\n", Values(3, false)},
      {"[window]\nfullscreen = true\nfullscreen = false\n", Values(std::nullopt, false)},
      {"[window]\nscale = 2\n[sound]\nvolume = 5\n[Window]\nscale = 7\n",
       Sound(Values(7, false), 5, false)},
      // A lone CR at the very end (a Windows file that lost its last LF).
      {"[window]\r\nscale = 2\r", Values(2, false)},
      {"# my settings\r", Values(std::nullopt, false)},
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = ParseSettings(c.text);
    EXPECT_TRUE(parsed.problems.empty())
        << c.text << "\nfirst problem: " << parsed.problems[0].what;
    ExpectValues(parsed.settings, c.want, c.text);
  }
}

// Each line that makes no sense is one problem naming its line; every other line still counts.
TEST(SettingsText, LinesThatMakeNoSenseAreSkippedAndTheOthersCount) {
  struct Case {
    const char* text;
    int line;             // the one problem's line
    const char* problem;  // and what it says, or a part of it
    Settings want;        // what the other lines give
  };
  const Case cases[] = {
      // A number out of range is the nearest allowed.
      {"[window]\nscale = 0\nfullscreen = true\n", 2,
       "scale goes from 1 to 1000, so '0' counts as 1", Values(1, true)},
      {"[window]\nscale = -2\n", 2, "'-2' counts as 1", Values(1, false)},
      {"[window]\nscale = 1001\n", 2, "'1001' counts as 1000", Values(1000, false)},
      {"[window]\nscale = 99999999999999999999\n", 2, "'99999999999999999999' counts as 1000",
       Values(1000, false)},
      {"[sound]\nvolume = 150\n", 2, "volume goes from 0 to 100, so '150' counts as 100",
       Sound(Values(std::nullopt, false), 100, false)},
      {"[sound]\nvolume = -1\n", 2, "'-1' counts as 0",
       Sound(Values(std::nullopt, false), 0, false)},
      {"[sound]\nvolume = -99999999999999999999 # quiet\n", 2, "counts as 0",
       Sound(Values(std::nullopt, false), 0, false)},
      {"[window]\nscale = 2.5\n", 2, "scale must be a whole number from 1 to 1000, not '2.5'",
       Values(std::nullopt, false)},
      {"[window]\nscale = -\n", 2, "not '-'", Values(std::nullopt, false)},
      {"[window]\nscale = --2\n", 2, "not '--2'", Values(std::nullopt, false)},
      {"[window]\nscale = \n", 2, "not ''", Values(std::nullopt, false)},
      {"[window]\nscale = # none\n", 2, "not ''", Values(std::nullopt, false)},
      {"[window]\nscale = 2#two\n", 2, "not '2#two'", Values(std::nullopt, false)},
      {"[window]\nscale = three\n", 2, "not 'three'", Values(std::nullopt, false)},
      {"[window]\nfullscreen = true\nscale = +3\n", 3, "scale must", Values(std::nullopt, true)},
      {"[window]\nfullscreen = maybe\nscale = 2\n", 2,
       "fullscreen must be true or false, not 'maybe'", Values(2, false)},
      {"[window]\nfullscreen = True\n", 2, "not 'True'", Values(std::nullopt, false)},
      {"[window]\nfullscreen = 1\n", 2, "not '1'", Values(std::nullopt, false)},
      {"[sound]\nvolume = 50%\nmuted = true\n", 2,
       "volume must be a whole number from 0 to 100, not '50%'",
       Sound(Values(std::nullopt, false), 70, true)},
      {"[sound]\nvolume = 30\nmuted = yes\n", 3, "muted must be true or false, not 'yes'",
       Sound(Values(std::nullopt, false), 30, false)},
      {"muted = true\n[sound]\n", 1, "'muted' belongs in the [sound] section",
       Values(std::nullopt, false)},
      {"[window]\nvolume = 30\n", 2, "'volume' belongs in the [sound] section",
       Values(std::nullopt, false)},
      // Of a key given again, the last good value counts.
      {"[window]\nscale = big\nscale = 3\n", 2, "not 'big'", Values(3, false)},
      {"[window]\nscale = 3\nscale = big\n", 3, "not 'big'", Values(3, false)},
      {"[Window]\nVolume = 30\n", 2, "'Volume' belongs in the [sound] section",
       Values(std::nullopt, false)},
      {"scale = 2\n[window]\nfullscreen = true\n", 1, "'scale' belongs in the [window] section",
       Values(std::nullopt, true)},
      {"[window]\nscale 3\nfullscreen = true\n", 2,
       "expected [section] or name = value, not 'scale 3'", Values(std::nullopt, true)},
      // What follows a header that makes no sense belongs to no section anyone can tell.
      {"[window\nscale = 3\n[window]\nfullscreen = true\n", 1,
       "a section header ends with ]: '[window'", Values(std::nullopt, true)},
      {"[window] big\nscale = 3\n[window]\nfullscreen = true\n", 1,
       "a section header ends with ]: '[window] big'", Values(std::nullopt, true)},
      {"\x89PNG\r\n[window]\nscale = 2\n", 1, "expected [section] or name = value, not '\\x89PNG'",
       Values(2, false)},
      {"[window]\nscale = 3\x1b[2J\n", 2, "not '3\\x1b[2J'",
       Values(std::nullopt, false)},  // quoted safely for a terminal
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = ParseSettings(c.text);
    ASSERT_EQ(parsed.problems.size(), 1u) << c.text;
    const SettingsProblem& problem = parsed.problems[0];
    EXPECT_EQ(problem.line, c.line) << c.text;
    EXPECT_NE(problem.what.find(c.problem), std::string::npos)
        << "text: " << c.text << "\nproblem: " << problem.what;
    EXPECT_EQ(problem.what.find('\n'), std::string::npos) << problem.what;
    ExpectValues(parsed.settings, c.want, c.text);
  }
  // Several at once, each on its own line.
  const ParsedSettings parsed =
      ParseSettings("[window]\nscale = x\nnonsense\nfullscreen = true\nfullscreen = y\n");
  // (fullscreen = y leaves the true before it.)
  std::vector<int> lines;
  for (const SettingsProblem& problem : parsed.problems)
    lines.push_back(problem.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 5}));
  ExpectValues(parsed.settings, Values(std::nullopt, true), "several");
}

// The [keys] section: each job's list of key names in place of its defaults; a name not in
// the table, an empty name or too many keys is a warning naming the line, and that job keeps
// its keys; a key two jobs are given stays with the first line's job.
TEST(SettingsText, TheKeysSectionBindsKeys) {
  using K = KeyboardKey;
  struct Problem {
    int line;
    const char* what;
  };
  struct Case {
    const char* text;
    std::vector<std::pair<KeyAction, std::vector<K>>> want;  // the other jobs: defaults
    std::vector<Problem> problems;
  };
  const Case cases[] = {
      {"[keys]\nleft = A\nright = D, Right\n",
       {{KeyAction::Left, {K::A}}, {KeyAction::Right, {K::D, K::Right}}},
       {}},
      {"[Keys]\nFire = space ,leftctrl # two\nmute=f8\npause = Keypad5, P, Escape, Pause\n",
       {{KeyAction::Fire, {K::Space, K::LeftCtrl}},
        {KeyAction::Mute, {K::F8}},
        {KeyAction::Pause, {K::Keypad5, K::P, K::Escape, K::Pause}}},
       {}},
      {"[keys]\nstart = A, a, Return\n", {{KeyAction::Start, {K::A, K::Return}}}, {}},
      {"[keys]\nleft = A\nleft = Q\n", {{KeyAction::Left, {K::Q}}}, {}},
      // A bad name: the line counts for nothing, the job keeps its keys.
      {"[keys]\nright = D\nleft = A, Lft\n",
       {{KeyAction::Right, {K::D}}},
       {{3, "'Lft' is not the name of a key; left keeps its keys"}}},
      {"[keys]\nleft = A\nleft = Foo\n", {{KeyAction::Left, {K::A}}}, {{3, "'Foo'"}}},
      {"[keys]\nfire = F12\n", {}, {{2, "'F12' is not the name of a key"}}},
      {"[keys]\nfire = F9\n", {}, {{2, "'F9' is not the name of a key"}}},
      {"[keys]\nfire =\n", {}, {{2, "fire takes the names of keys separated by commas"}}},
      {"[keys]\nfire = A,,B\n", {}, {{2, "not 'A,,B'"}}},
      {"[keys]\nfire = A, B, C, D, E\n", {}, {{2, "fire takes at most 4 keys"}}},
      {"[window]\nmute = N\n", {}, {{2, "'mute' belongs in the [keys] section"}}},
      // A key given to two jobs does the first line's.
      {"[keys]\nfire = A\nleft = A, Left\n",
       {{KeyAction::Fire, {K::A}}, {KeyAction::Left, {K::Left}}},
       {{3, "'A' is fire's key already (line 2)"}}},
      {"[keys]\nmute = A\n\nfire = A\n[window]\nscale = x\n",
       {{KeyAction::Mute, {K::A}}},
       {{4, "'A' is mute's key already (line 2)"}, {6, "not 'x'"}}},
      // A line whose keys were all taken is one warning, and the job keeps its defaults.
      {"[keys]\nleft = A, Left\nright = A, Left\nfire = Q\n",
       {{KeyAction::Left, {K::A, K::Left}}, {KeyAction::Fire, {K::Q}}},
       {{3, "'A' is left's key already (line 2), 'Left' is left's key already (line 2)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedSettings parsed = ParseSettings(c.text);
    ASSERT_EQ(parsed.problems.size(), c.problems.size());
    for (size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(parsed.problems[i].line, c.problems[i].line);
      EXPECT_NE(parsed.problems[i].what.find(c.problems[i].what), std::string::npos)
          << parsed.problems[i].what;
    }
    ChosenKeys want;
    for (const auto& [action, keys] : c.want)
      want[static_cast<size_t>(action)] = keys;
    EXPECT_EQ(parsed.settings.keys, want);
  }
}

// The game never writes the [keys] section: the player's lines stay as written, and a new
// file has none.
TEST(SettingsText, RewritingLeavesTheKeysAsWritten) {
  Settings settings = Values(2, false);
  settings.keys[static_cast<size_t>(KeyAction::Left)] = std::vector{KeyboardKey::A};
  const std::string text = "[keys]\nleft = a # mine\nfire =  Space,LeftCtrl\n";
  const std::string after = UpdateSettingsText(text, settings, "\n");
  EXPECT_EQ(after, text +
                       "\n[window]\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = 70\n"
                       "muted = false\n");
  EXPECT_EQ(UpdateSettingsText("", settings, "\n").find("[keys]"), std::string::npos);
}

// Rewriting changes the game's own values and nothing else the file holds.
TEST(SettingsText, RewritingChangesOnlyTheGamesValues) {
  struct Case {
    const char* before;
    Settings settings;
    const char* after;
  };
  const Case cases[] = {
      {"", Values(3, false),
       "[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"", Values(1, true),
       "[window]\nscale = 1\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nscale = 3\nfullscreen = false\n", Values(4, true),
       "[window]\nscale = 4\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n",
       Sound(Values(3, false), 25, true),
       "[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 25\nmuted = true\n"},
      // Comments, blank lines, spacing, and a newer version's keys and sections stay.
      {"# mine\n\n[window]\n; big\n  scale=2\nvsync = on\n\n[network]\nport = 40\n",
       Values(5, false),
       "# mine\n\n[window]\n; big\nscale = 5\nvsync = on\nfullscreen = false\n\n[network]\n"
       "port = 40\n\n[sound]\nvolume = 70\nmuted = false\n"},
      // A key the file lacks joins its section; a section it lacks, the end of the file.
      {"[window]\nfullscreen = true\n[sound]\nmuted = true\n", Sound(Values(2, true), 70, true),
       "[window]\nfullscreen = true\nscale = 2\n[sound]\nmuted = true\nvolume = 70\n"},
      {"[window]\n\n# the end\n", Values(2, false),
       "[window]\nscale = 2\nfullscreen = false\n\n# the end\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      {"[network]\nport = 40\n", Values(2, false),
       "[network]\nport = 40\n\n[window]\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = "
       "70\nmuted = false\n"},
      {"# only a comment", Values(2, false),
       "# only a comment\n\n[window]\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted "
       "= false\n"},
      // Values that made no sense take the game's; a key given twice is given once.
      {"[window]\nscale = huge\nfullscreen = maybe\n[sound]\nvolume = loud\n", Values(2, false),
       "[window]\nscale = 2\nfullscreen = false\n[sound]\nvolume = 70\nmuted = false\n"},
      // A key given again: the line that counts, the last, takes the value; none goes.
      {"[window]\nscale = 2\nscale = 3\nfullscreen = false\n", Values(4, false),
       "[window]\nscale = 2\nscale = 4\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      {"[window]\nscale = 2\n[sound]\nvolume = 9\n[Window]\nscale = 3\n", Values(4, false),
       "[window]\nscale = 2\n[sound]\nvolume = 70\nmuted = false\n[Window]\nscale = 4\n"
       "fullscreen = false\n"},
      // Names as the player spelt them, comments after values, a byte-order mark: all stay.
      {"[Sound]\nVolume=20\n[WINDOW]\nSCALE = 2\n", Sound(Values(3, false), 40, false),
       "[Sound]\nVolume = 40\nmuted = false\n[WINDOW]\nSCALE = 3\nfullscreen = false\n"},
      {"[window]\nscale = 2 # two\nfullscreen = false\t; small\n", Values(5, true),
       "[window]\nscale = 5 # two\nfullscreen = true\t; small\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      {"[window]\nscale =# none\n", Values(5, false),
       "[window]\nscale = 5 # none\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nscale =   # none yet\n", Values(5, false),
       "[window]\nscale = 5   # none yet\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      {"\xEF\xBB\xBF[window]\r\nscale = 2\r\n", Values(3, false),
       "\xEF\xBB\xBF[window]\r\nscale = 3\r\nfullscreen = false\r\n\r\n[sound]\r\nvolume = 70\r\n"
       "muted = false\r\n"},
      {"\xEF\xBB\xBF", Values(3, false),
       "\xEF\xBB\xBF[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      // Out of range: the nearest allowed is written in its place.
      {"[sound]\nvolume = 150\n", Sound(Values(2, false), 100, false),
       "[sound]\nvolume = 100\nmuted = false\n\n[window]\nscale = 2\nfullscreen = false\n"},
      // No chosen factor: whatever the file says of it stays.
      {"[window]\nscale = huge\n", Values(std::nullopt, true),
       "[window]\nscale = huge\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n"},
      // Lines that make no sense are the player's to mend; a key outside its section too.
      {"scale = 7\n[window\nscale = 3\nnonsense\n", Values(2, false),
       "scale = 7\n[window\nscale = 3\nnonsense\n\n[window]\nscale = 2\nfullscreen = "
       "false\n\n[sound]\nvolume = 70\nmuted = false\n"},
      // Line endings as the file has them, and a last line without one.
      {"[window]\r\nscale = 3\r\n", Values(2, true),
       "[window]\r\nscale = 2\r\nfullscreen = true\r\n\r\n[sound]\r\nvolume = 70\r\nmuted = "
       "false\r\n"},
      {"[window]\nfullscreen = true", Values(2, true),
       "[window]\nfullscreen = true\nscale = 2\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nscale = 3", Values(2, true),
       "[window]\nscale = 2\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nvsync = on\nscale = 3", Values(2, false),
       "[window]\nvsync = on\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      // A lone CR at the end is the end of a line, not the file's way of ending them.
      {"# my settings\r", Values(2, false),
       "# my settings\r\n\r\n[window]\r\nscale = 2\r\nfullscreen = false\r\n\r\n[sound]\r\n"
       "volume = 70\r\nmuted = false\r\n"},
      {"[window]\nscale = 3\r", Values(2, false),
       "[window]\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n"},
      {"[window]\nscale = 3\nfullscreen = false\n[sound]\nvolume = 70\nmuted = false\r",
       Values(2, false),
       "[window]\nscale = 2\nfullscreen = false\n[sound]\nvolume = 70\nmuted = false\r"},
  };
  for (const Case& c : cases) {
    const std::string after = UpdateSettingsText(c.before, c.settings);
    EXPECT_EQ(after, c.after) << "before:\n" << c.before;
    // What was written reads back as the game's values.
    if (c.settings.scale) ExpectValues(ParseSettings(after).settings, c.settings, after);
    // And writing the same values again changes nothing.
    EXPECT_EQ(UpdateSettingsText(after, c.settings), after);
  }
}

// Where the file does not say how its lines end, they end as the system's text files do:
// with CRLF on Windows, which a file that has lines keeps wherever it is rewritten.
TEST(SettingsText, NewLinesEndAsTheFileOrTheSystemEndsThem) {
  struct Case {
    const char* before;
    const char* new_line;
    const char* after;
  };
  const Case cases[] = {
      {"", "\r\n",
       "[window]\r\nscale = 2\r\nfullscreen = false\r\n\r\n[sound]\r\nvolume = 70\r\nmuted = "
       "false\r\n"},
      {"# mine", "\r\n",
       "# mine\r\n\r\n[window]\r\nscale = 2\r\nfullscreen = false\r\n\r\n[sound]\r\nvolume = "
       "70\r\nmuted = false\r\n"},
      {"# mine\n", "\r\n",
       "# mine\n\n[window]\nscale = 2\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = "
       "false\n"},
      {"# mine\r\n", "\n",
       "# mine\r\n\r\n[window]\r\nscale = 2\r\nfullscreen = false\r\n\r\n[sound]\r\nvolume = "
       "70\r\nmuted = false\r\n"},
  };
  for (const Case& c : cases) {
    const std::string after = UpdateSettingsText(c.before, Values(2, false), c.new_line);
    EXPECT_EQ(after, c.after) << c.before;
    EXPECT_EQ(UpdateSettingsText(after, Values(2, false), c.new_line), after);
  }
}

TEST(SettingsPath, UnderXdgConfigHomeElseTheHomesConfig) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* want;
  };
  const Case cases[] = {
      {"/home/ada/.config", "/home/ada", "/home/ada/.config/vorlimba/settings.ini"},
      {"/tmp/cfg/", "/home/ada", "/tmp/cfg/vorlimba/settings.ini"},
      {nullptr, "/home/ada", "/home/ada/.config/vorlimba/settings.ini"},
      {"", "/home/ada/", "/home/ada/.config/vorlimba/settings.ini"},
      {"relative/config", "/home/ada", "/home/ada/.config/vorlimba/settings.ini"},
      {"/", "/home/ada", "/vorlimba/settings.ini"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"cfg", "home", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsPath(c.xdg_config_home, c.home), c.want)
        << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << " "
        << (c.home ? c.home : "(unset)");
  }
}

// A private directory for the files of one test.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every name in `dir`, to see that nothing is left behind.
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(SettingsFiles, AMissingFileIsAFirstRunAndABadOneAWarning) {
  const fs::path good = dir_ / "good.ini";
  Write(good, "[window]\nscale = 2\nfullscreen = true\n");
  const fs::path bad = dir_ / "bad.ini";
  Write(bad, "[window]\nfullscreen = maybe\nscale = 2\n");
  const fs::path binary = dir_ / "binary.ini";
  Write(binary, std::string("[window]\nscale = 2\0\n", 20));
  // The largest file read, 64 KiB, and one byte more.
  const fs::path largest = dir_ / "largest.ini";
  const std::string scale_two = "[window]\nscale = 2\n";
  Write(largest, scale_two + std::string(64 * 1024 - scale_two.size() - 1, '#') + "\n");
  const fs::path big = dir_ / "big.ini";
  Write(big, scale_two + std::string(64 * 1024 - scale_two.size(), '#') + "\n");
  const fs::path folder = dir_ / "folder.ini";
  fs::create_directory(folder);
  const fs::path fifo = dir_ / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path under_a_file = good / "settings.ini";
  const fs::path strange = dir_ / "new\nline.ini";
  Write(strange, "[window]\ngarbage\n");

  struct Case {
    fs::path path;
    Settings want;
    std::string warning;  // the start of the one warning; empty: no warning
  };
  auto ignoring = [](const fs::path& path) { return "ignoring '" + path.string() + "': "; };
  const Case cases[] = {
      {good, Values(2, true), ""},
      {dir_ / "missing.ini", Values(std::nullopt, false), ""},
      {dir_ / "no-such-dir" / "settings.ini", Values(std::nullopt, false), ""},
      // A line that makes no sense costs that line alone.
      {bad, Values(2, false),
       "ignoring line 2 of '" + bad.string() + "': fullscreen must be true or false, not 'maybe'"},
      // A file that cannot be read costs it all.
      {binary, Values(std::nullopt, false), ignoring(binary) + "it is not a text file"},
      {largest, Values(2, false), ""},
      {big, Values(std::nullopt, false),
       ignoring(big) + "it is larger than a settings file can be"},
      {folder, Values(std::nullopt, false), ignoring(folder) + "it is not a regular file"},
      {fifo, Values(std::nullopt, false), ignoring(fifo) + "it is not a regular file"},  // no hang
      {under_a_file, Values(std::nullopt, false),
       ignoring(under_a_file) + "cannot open it: Not a directory"},
      {strange, Values(std::nullopt, false),
       "ignoring line 2 of '" + dir_.string() + "/new\\x0aline.ini': expected"},
  };
  for (const Case& c : cases) {
    const LoadedSettings loaded = LoadSettings(c.path.string());
    ExpectValues(loaded.settings, c.want, c.path.string());
    if (c.warning.empty()) {
      EXPECT_TRUE(loaded.warnings.empty()) << c.path << ": " << loaded.warnings[0];
    } else {
      ASSERT_EQ(loaded.warnings.size(), 1u) << c.path;
      EXPECT_EQ(loaded.warnings[0].rfind(c.warning, 0), 0u)
          << c.path << "\nwarning: " << loaded.warnings[0];
      EXPECT_EQ(loaded.warnings[0].find('\n'), std::string::npos) << loaded.warnings[0];
    }
  }
}

// A file the game could not read is the player's still: it is never replaced. Its one warning
// says that this run's choices will not be saved, and they are not; a save asked for all the
// same (the file went bad during the run) fails and says why.
TEST_F(SettingsFiles, AFileThatCouldNotBeReadIsNeverReplaced) {
  const std::string scale_two = "[window]\nscale = 2\n";
  struct Case {
    const char* name;
    // Puts it at `path`; what a regular file holds, or nothing for anything else.
    std::function<std::string(const fs::path& path)> make;
    const char* reason;
  };
  auto file = [](std::string text) {
    return [text](const fs::path& path) {
      Write(path, text);
      return text;
    };
  };
  std::vector<Case> cases = {
      {"larger than the limit (70 KB)", file(scale_two + std::string(70 * 1024, '#') + "\n"),
       "it is larger than a settings file can be"},
      {"not text", file(std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)), "it is not a text file"},
      {"a folder in its place",
       [](const fs::path& path) {
         fs::create_directory(path);
         return "";
       },
       "it is not a regular file"},
      {"a FIFO in its place",
       [](const fs::path& path) {
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return "";
       },
       "it is not a regular file"},
      // As a link to a device would be: only a regular file is written through a link.
      {"a link to a FIFO",
       [](const fs::path& path) {
         EXPECT_EQ(mkfifo((path.parent_path() / "fifo").c_str(), 0600), 0);
         fs::create_symlink(path.parent_path() / "fifo", path);
         return "";
       },
       "it is not a regular file"},
      {"a link to a folder",
       [](const fs::path& path) {
         fs::create_directory(path.parent_path() / "folder");
         fs::create_symlink(path.parent_path() / "folder", path);
         return "";
       },
       "it is not a regular file"},
  };
  if (geteuid() != 0) {  // root reads every file
    cases.push_back({"nobody may read it",
                     [&](const fs::path& path) {
                       Write(path, scale_two);
                       fs::permissions(path, fs::perms::none);
                       return scale_two;
                     },
                     "cannot open it: Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    const fs::path path = dir / "settings.ini";
    const std::string before = c.make(path);
    const std::vector<std::string> names = Names(dir);

    SettingsKeeper keeper(path.string());
    const LoadedSettings loaded = keeper.Load();
    ExpectValues(loaded.settings, Values(std::nullopt, false), c.name);
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.warnings[0], "ignoring '" + path.string() + "': " + c.reason +
                                      "; it stays as it is, and the choices made in this run "
                                      "will not be saved");
    // The player's changes: nothing more to say, and nothing written.
    EXPECT_EQ(keeper.Save(Values(3, true)), "");
    EXPECT_EQ(keeper.Save(Sound(Values(4, true), 20, true)), "");
    EXPECT_EQ(SaveSettings(path.string(), Values(3, true)).failure,
              "cannot save the settings to '" + path.string() + "': " + c.reason +
                  ", so it is left as it is");
    EXPECT_EQ(Names(dir), names);
    if (before.empty()) {
      EXPECT_TRUE(fs::is_directory(path) || fs::is_fifo(path));
    } else {
      fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(Read(path), before);
    }
  }
}

// A file made read-only by its owner is its owner's wish, even to root: it is not replaced,
// and a keeper says so once. A file the game may replace keeps its permissions, and a new one
// has those the user's mask gives.
TEST_F(SettingsFiles, AReadOnlyFileStaysAndARewrittenOneKeepsItsPermissions) {
  const fs::path path = dir_ / "settings.ini";
  const std::string mine = "# mine\n[window]\nscale = 2\n";
  Write(path, mine);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string refusal = "cannot save the settings to '" + path.string() +
                              "': it is read-only, so it is left as it is";
  EXPECT_EQ(SaveSettings(path.string(), Values(3, false)).failure, refusal);
  SettingsKeeper keeper(path.string());
  ExpectValues(keeper.Load().settings, Values(2, false), "read-only");
  EXPECT_EQ(keeper.Save(Values(3, false)), refusal);
  EXPECT_EQ(keeper.Save(Values(4, false)), "");
  EXPECT_EQ(Read(path), mine);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"settings.ini"});

  struct stat info {};
  for (const mode_t mode : {0640u, 0600u, 0664u, 0604u}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(SaveSettings(path.string(), Values(5, false)).failure, "");
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
  }
  EXPECT_EQ(ParseSettings(Read(path)).settings.scale, std::optional<int>(5));

  const fs::path fresh = dir_ / "fresh" / "settings.ini";
  const mode_t mask = umask(027);
  const std::string failure = SaveSettings(fresh.string(), Values(5, false)).failure;
  umask(mask);
  ASSERT_EQ(failure, "");
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file with a lone CR at its end (a Windows file that lost its last LF) is saved as real
// lines, read back as saved, and saving again changes nothing.
TEST_F(SettingsFiles, AFileEndingInALoneCarriageReturnSavesAsLines) {
  const fs::path path = dir_ / "settings.ini";
  Write(path, "# my settings\r");
  ASSERT_EQ(SaveSettings(path.string(), Values(3, true)).failure, "");
  const std::string saved = Read(path);
  const LoadedSettings loaded = LoadSettings(path.string());
  EXPECT_TRUE(loaded.warnings.empty());
  ExpectValues(loaded.settings, Values(3, true), saved);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(SaveSettings(path.string(), Values(3, true)).failure, "");
  EXPECT_EQ(Read(path), saved);
  EXPECT_TRUE(saved.starts_with("# my settings\r\n")) << saved;
}

TEST_F(SettingsFiles, SavedWholeWithTheDirectoriesItNeeds) {
  const fs::path path = dir_ / "config" / "vorlimba" / "settings.ini";
  ASSERT_EQ(SaveSettings(path.string(), Values(3, false)).failure, "");
  EXPECT_EQ(Read(path),
            "[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n");
  // The directories are the user's alone, as configuration directories should be.
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "config" / "vorlimba").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Written again: replaced, and no temporary file is left beside it.
  ASSERT_EQ(SaveSettings(path.string(), Values(5, true)).failure, "");
  EXPECT_EQ(Read(path),
            "[window]\nscale = 5\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n");
  EXPECT_EQ(Names(path.parent_path()), std::vector<std::string>{"settings.ini"});
  const LoadedSettings loaded = LoadSettings(path.string());
  EXPECT_TRUE(loaded.warnings.empty());
  ExpectValues(loaded.settings, Values(5, true), "saved");
  // What the player or a newer version wrote into it since stays.
  Write(path, "# by hand\n[window]\nscale = banana\nvsync = on\n[network]\nport = 40\n");
  ASSERT_EQ(SaveSettings(path.string(), Values(2, false)).failure, "");
  EXPECT_EQ(Read(path),
            "# by hand\n[window]\nscale = 2\nvsync = on\nfullscreen = false\n[network]\n"
            "port = 40\n\n[sound]\nvolume = 70\nmuted = false\n");
}

// The new files of saves have the game's mark in their name, and only they are ever taken for
// what a killed save left.
TEST(SettingsFileNames, ASavesNewFileHasTheGamesMark) {
  const std::string name = TemporaryName("settings.ini", 12345);
  EXPECT_TRUE(name.starts_with(".settings.ini.vorlimba-save-")) << name;
  EXPECT_TRUE(IsTemporaryName(name, "settings.ini"));
  EXPECT_NE(TemporaryName("settings.ini", 12346), name);
  EXPECT_FALSE(IsTemporaryName(name, "other.ini"));
  for (const char* other :
       {".settings.ini.backup", ".settings.ini.a1B2c3", ".settings.ini.bak", ".settings.ini.",
        ".settings.ini.vorlimba-save-", ".settings.ini.vorlimba-save-abc",
        ".settings.ini.vorlimba-save-abcdefg", ".settings.ini.vorlimba-save-ab.de!",
        "settings.ini.vorlimba-save-abcdef",
        ".settings.ini.vorlimba-save-abc\xe9"
        "f"}) {
    EXPECT_FALSE(IsTemporaryName(other, "settings.ini")) << other;
  }
}

// A save killed half-way leaves its new file behind; the next save removes it, but never the
// new file of a save still under way, which holds it locked, and never a file of the player's:
// only a plain file of this user's, with the game's mark in its name and no other name.
TEST_F(SettingsFiles, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  const fs::path path = dir_ / "settings.ini";
  const std::string left = ".settings.ini.vorlimba-save-a1B2c3";
  const std::string live = ".settings.ini.vorlimba-save-live00";
  const std::string linked = ".settings.ini.vorlimba-save-linked";
  const std::string link = ".settings.ini.vorlimba-save-symlnk";
  const std::string folder = ".settings.ini.vorlimba-save-folder";
  // The player's own, with names like those of older saves.
  const std::vector<std::string> players = {".settings.ini.backup",
                                            ".settings.ini.a1B2c3",
                                            ".settings.ini.bak",
                                            ".settings.ini",
                                            "notes.txt",
                                            ".settings.ini.vorlimba-save-toolong"};
  for (const std::string& name : players)
    Write(dir_ / name, "[window]\nscale = 9\n");
  for (const std::string& name : {left, live, linked})
    Write(dir_ / name, "[window]\nscale = 9\n");
  fs::create_hard_link(dir_ / linked, dir_ / "mine.ini");
  fs::create_symlink(dir_ / "notes.txt", dir_ / link);
  fs::create_directory(dir_ / folder);
  std::vector<std::string> kept = players;
  kept.insert(kept.end(), {live, linked, "mine.ini", link, folder, "settings.ini"});
  if (geteuid() == 0) {  // a file of another user's
    const std::string others = ".settings.ini.vorlimba-save-others";
    Write(dir_ / others, "[window]\nscale = 9\n");
    ASSERT_EQ(chown((dir_ / others).c_str(), 4242, 4242), 0);
    kept.push_back(others);
  }
  std::sort(kept.begin(), kept.end());
  const int held = open((dir_ / live).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_EQ(SaveSettings(path.string(), Values(2, false)).failure, "");
  EXPECT_EQ(Names(dir_), kept);
  EXPECT_EQ(Read(dir_ / "notes.txt"), "[window]\nscale = 9\n");
  close(held);
  ASSERT_EQ(SaveSettings(path.string(), Values(3, false)).failure, "");
  EXPECT_FALSE(fs::exists(dir_ / live));
  EXPECT_EQ(Read(path),
            "[window]\nscale = 3\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n");
}

TEST_F(SettingsFiles, ALinkStaysALinkToTheFileReplaced) {
  const fs::path dotfiles = dir_ / "dotfiles";
  fs::create_directory(dotfiles);
  Write(dotfiles / "vorlimba.ini", "[window]\nscale = 1\nfullscreen = false\n");
  const fs::path path = dir_ / "vorlimba" / "settings.ini";
  fs::create_directory(path.parent_path());
  fs::create_symlink(dotfiles / "vorlimba.ini", path);
  ASSERT_EQ(SaveSettings(path.string(), Values(4, false)).failure, "");
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(Read(dotfiles / "vorlimba.ini"),
            "[window]\nscale = 4\nfullscreen = false\n\n[sound]\nvolume = 70\nmuted = false\n");
  EXPECT_EQ(Names(dotfiles), std::vector<std::string>{"vorlimba.ini"});
}

// A disk that takes some bytes and then none.
ssize_t TakesFiveBytesThenNothing(int fd, const void* bytes, size_t count) {
  static thread_local size_t taken = 0;
  if (taken >= 5) {
    taken = 0;  // for the next test
    return 0;
  }
  const size_t now = std::min(count, size_t{5} - taken);
  taken += now;
  return ::write(fd, bytes, now);
}

TEST_F(SettingsFiles, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  const fs::path blocker = dir_ / "config";
  Write(blocker, "a file where the directory should be\n");
  const std::string under_a_file = (blocker / "vorlimba" / "settings.ini").string();
  const std::string failure = SaveSettings(under_a_file, Values(2, false)).failure;
  EXPECT_EQ(failure, "cannot save the settings to '" + under_a_file + "': Not a directory");
  EXPECT_EQ(Read(blocker), "a file where the directory should be\n");

  const fs::path dangling = dir_ / "dangling.ini";
  fs::create_symlink(dir_ / "nowhere" / "settings.ini", dangling);
  EXPECT_NE(
      SaveSettings(dangling.string(), Values(2, false)).failure.find("a link that leads nowhere"),
      std::string::npos);

  EXPECT_NE(SaveSettings("", Values(2, false)).failure.find("no home directory"),
            std::string::npos);

  // A file the game's values would take past what can be read again stays as it is.
  const fs::path nearly_full = dir_ / "nearly-full.ini";
  const std::string comments = std::string(64 * 1024 - 10, '#') + "\n";
  Write(nearly_full, comments);
  EXPECT_NE(SaveSettings(nearly_full.string(), Values(2, false)).failure.find("larger than"),
            std::string::npos);
  EXPECT_EQ(Read(nearly_full), comments);

  // A write that takes nothing ends the save (it would never take the rest), and the old file
  // stays as it was.
  const fs::path full = dir_ / "full";
  fs::create_directory(full);
  Write(full / "settings.ini", "[window]\nscale = 1\n");
  EXPECT_EQ(
      SaveSettings((full / "settings.ini").string(), Values(2, false), TakesFiveBytesThenNothing)
          .failure,
      "cannot save the settings to '" + (full / "settings.ini").string() +
          "': " + std::strerror(EIO));
  EXPECT_EQ(Read(full / "settings.ini"), "[window]\nscale = 1\n");
  EXPECT_EQ(Names(full), std::vector<std::string>{"settings.ini"});

  if (geteuid() != 0) {  // root writes into every directory
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(SaveSettings((locked / "settings.ini").string(), Values(2, false))
                  .failure.find("Permission denied"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(locked));
  }
}

// A save that fails says so the first time only: the next change fails the same way.
TEST_F(SettingsFiles, AKeeperWarnsOnceARun) {
  const fs::path blocker = dir_ / "config";
  Write(blocker, "a file where the directory should be\n");
  SettingsKeeper failing((blocker / "settings.ini").string());
  EXPECT_NE(failing.Save(Values(2, false)).find("Not a directory"), std::string::npos);
  EXPECT_EQ(failing.Save(Values(3, false)), "");
  EXPECT_EQ(failing.Save(Values(3, true)), "");

  SettingsKeeper keeper((dir_ / "settings.ini").string());
  EXPECT_EQ(keeper.Save(Values(2, true)), "");
  EXPECT_EQ(keeper.Save(Values(4, true)), "");
  EXPECT_EQ(Read(dir_ / "settings.ini"),
            "[window]\nscale = 4\nfullscreen = true\n\n[sound]\nvolume = 70\nmuted = false\n");
}

}  // namespace
}  // namespace vorlimba::app
