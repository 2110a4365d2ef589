// The settings file: which texts are good and what they say, which make no sense, where the
// file lives, and that reading never stops the game and writing never leaves half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"

namespace vorlimba::app {
namespace {

namespace fs = std::filesystem;

TEST(SettingsText, GoodFiles) {
  struct Case {
    const char* text;
    std::optional<int> scale;
    bool fullscreen;
  };
  const Case cases[] = {
      {"[window]\nscale = 3\nfullscreen = false\n", 3, false},  // as the game writes it
      {"[window]\nscale = 1\nfullscreen = true\n", 1, true},
      {"", std::nullopt, false},  // an empty file says nothing
      {"[window]\n", std::nullopt, false},
      {"[window]\nfullscreen = true\n", std::nullopt, true},
      {"[window]\nscale = 12", 12, false},                          // no newline at the end
      {"[window]\r\nscale = 2\r\nfullscreen = true\r\n", 2, true},  // edited on Windows
      {"# Vorlimba\n\n; the window\n[ window ]\n  scale=4  \n\tfullscreen\t=\tfalse\n", 4, false},
      {"[window]\nfullscreen = false\nscale = 1000\n", 1000, false},
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = ParseSettings(c.text);
    EXPECT_EQ(parsed.problem, "") << c.text;
    EXPECT_EQ(parsed.settings.scale, c.scale) << c.text;
    EXPECT_EQ(parsed.settings.fullscreen, c.fullscreen) << c.text;
  }
}

TEST(SettingsText, FilesThatMakeNoSenseGiveTheDefaultsAndSayWhere) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"[window]\nscale = 0\n", "line 2: scale must be a whole number from 1 to 1000, not '0'"},
      {"[window]\nscale = -2\n", "not '-2'"},
      {"[window]\nscale = 2.5\n", "not '2.5'"},
      {"[window]\nscale = 1001\n", "not '1001'"},
      {"[window]\nscale = 99999999999999999999\n", "not '99999999999999999999'"},
      {"[window]\nscale = \n", "not ''"},
      {"[window]\nscale = three\n", "not 'three'"},
      {"[window]\nfullscreen = false\nscale = +3\n", "line 3: scale must"},
      {"[window]\nfullscreen = yes\n", "line 2: fullscreen must be true or false, not 'yes'"},
      {"[window]\nfullscreen = True\n", "not 'True'"},
      {"[window]\nfullscreen = 1\n", "not '1'"},
      {"[window]\nscale = 2\nscale = 3\n", "line 3: scale is given twice"},
      {"[window]\nfullscreen = true\nfullscreen = true\n", "fullscreen is given twice"},
      {"scale = 2\n", "line 1: 'scale' is outside the [window] section"},
      {"[sound]\nvolume = 3\n", "line 1: unknown section 'sound'"},
      {"[window]\nsize = 3\n", "line 2: unknown setting 'size'"},
      {"[window]\nscale 3\n", "line 2: expected name = value, not 'scale 3'"},
      {"[window\nscale = 3\n", "line 1: a section header ends with ]: '[window'"},
      {"\x89PNG\r\n\x1a\n", "line 1: expected name = value, not '\\x89PNG'"},
      {"[window]\nscale = 3\x1b[2J\n", "not '3\\x1b[2J'"},  // quoted safely for a terminal
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = ParseSettings(c.text);
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos)
        << "text: " << c.text << "\nproblem: " << parsed.problem;
    EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << parsed.problem;
    EXPECT_FALSE(parsed.settings.scale) << c.text;
    EXPECT_FALSE(parsed.settings.fullscreen) << c.text;
  }
}

TEST(SettingsText, WrittenExactlyInTheDocumentedFormAndReadBack) {
  EXPECT_EQ(FormatSettings(3, false), "[window]\nscale = 3\nfullscreen = false\n");
  EXPECT_EQ(FormatSettings(1, true), "[window]\nscale = 1\nfullscreen = true\n");
  for (const int scale : {1, 2, 7, 1000}) {
    for (const bool fullscreen : {false, true}) {
      const ParsedSettings parsed = ParseSettings(FormatSettings(scale, fullscreen));
      EXPECT_EQ(parsed.problem, "");
      EXPECT_EQ(parsed.settings.scale, scale);
      EXPECT_EQ(parsed.settings.fullscreen, fullscreen);
    }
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
  Write(bad, "[window]\nscale = 0\n");
  const fs::path binary = dir_ / "binary.ini";
  Write(binary, std::string("[window]\nscale = 2\0\n", 20));
  const fs::path big = dir_ / "big.ini";
  Write(big, std::string(70000, '#'));
  const fs::path folder = dir_ / "folder.ini";
  fs::create_directory(folder);
  const fs::path fifo = dir_ / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path under_a_file = good / "settings.ini";
  const fs::path strange = dir_ / "new\nline.ini";
  Write(strange, "garbage\n");

  struct Case {
    fs::path path;
    std::optional<int> scale;
    bool fullscreen;
    std::string warning;  // what the warning holds; empty: no warning
  };
  const Case cases[] = {
      {good, 2, true, ""},
      {dir_ / "missing.ini", std::nullopt, false, ""},
      {dir_ / "no-such-dir" / "settings.ini", std::nullopt, false, ""},
      {bad, std::nullopt, false, "ignoring '" + bad.string() + "': line 2: scale must be"},
      {binary, std::nullopt, false, "': it is not a text file"},
      {big, std::nullopt, false, "': it is larger than a settings file can be"},
      {folder, std::nullopt, false, "': it is not a regular file"},
      {fifo, std::nullopt, false, "': it is not a regular file"},  // and it does not hang
      {under_a_file, std::nullopt, false, "': cannot open it: Not a directory"},
      {strange, std::nullopt, false, "new\\x0aline.ini': line 1:"},
  };
  for (const Case& c : cases) {
    const LoadedSettings loaded = LoadSettings(c.path.string());
    EXPECT_EQ(loaded.settings.scale, c.scale) << c.path;
    EXPECT_EQ(loaded.settings.fullscreen, c.fullscreen) << c.path;
    if (c.warning.empty()) {
      EXPECT_EQ(loaded.warning, "") << c.path;
    } else {
      EXPECT_NE(loaded.warning.find(c.warning), std::string::npos)
          << c.path << "\nwarning: " << loaded.warning;
      EXPECT_EQ(loaded.warning.rfind("ignoring '", 0), 0u) << loaded.warning;
      EXPECT_EQ(loaded.warning.find('\n'), std::string::npos) << loaded.warning;
    }
  }
}

TEST_F(SettingsFiles, AFileNobodyMayReadIsAWarning) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path locked = dir_ / "settings.ini";
  Write(locked, "[window]\nscale = 2\n");
  fs::permissions(locked, fs::perms::none);
  const LoadedSettings loaded = LoadSettings(locked.string());
  EXPECT_FALSE(loaded.settings.scale);
  EXPECT_NE(loaded.warning.find("cannot open it: Permission denied"), std::string::npos)
      << loaded.warning;
}

TEST_F(SettingsFiles, SavedWholeWithTheDirectoriesItNeeds) {
  const fs::path path = dir_ / "config" / "vorlimba" / "settings.ini";
  ASSERT_EQ(SaveSettings(path.string(), 3, false), "");
  EXPECT_EQ(Read(path), "[window]\nscale = 3\nfullscreen = false\n");
  // The directories are the user's alone, as configuration directories should be.
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "config" / "vorlimba").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Written again: replaced, and no temporary file is left beside it.
  ASSERT_EQ(SaveSettings(path.string(), 5, true), "");
  EXPECT_EQ(Read(path), "[window]\nscale = 5\nfullscreen = true\n");
  EXPECT_EQ(Names(path.parent_path()), std::vector<std::string>{"settings.ini"});
  const LoadedSettings loaded = LoadSettings(path.string());
  EXPECT_EQ(loaded.warning, "");
  EXPECT_EQ(loaded.settings.scale, 5);
  EXPECT_TRUE(loaded.settings.fullscreen);
  // A file that made no sense is replaced whole too.
  Write(path, "[window]\nscale = banana\n");
  ASSERT_EQ(SaveSettings(path.string(), 2, false), "");
  EXPECT_EQ(Read(path), "[window]\nscale = 2\nfullscreen = false\n");
}

TEST_F(SettingsFiles, ALinkStaysALinkToTheFileReplaced) {
  const fs::path dotfiles = dir_ / "dotfiles";
  fs::create_directory(dotfiles);
  Write(dotfiles / "vorlimba.ini", "[window]\nscale = 1\nfullscreen = false\n");
  const fs::path path = dir_ / "vorlimba" / "settings.ini";
  fs::create_directory(path.parent_path());
  fs::create_symlink(dotfiles / "vorlimba.ini", path);
  ASSERT_EQ(SaveSettings(path.string(), 4, false), "");
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(Read(dotfiles / "vorlimba.ini"), "[window]\nscale = 4\nfullscreen = false\n");
  EXPECT_EQ(Names(dotfiles), std::vector<std::string>{"vorlimba.ini"});
}

TEST_F(SettingsFiles, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  const fs::path blocker = dir_ / "config";
  Write(blocker, "a file where the directory should be\n");
  const std::string under_a_file = (blocker / "vorlimba" / "settings.ini").string();
  const std::string failure = SaveSettings(under_a_file, 2, false);
  EXPECT_EQ(failure, "cannot save the settings to '" + under_a_file + "': Not a directory");
  EXPECT_EQ(Read(blocker), "a file where the directory should be\n");

  const fs::path dangling = dir_ / "dangling.ini";
  fs::create_symlink(dir_ / "nowhere" / "settings.ini", dangling);
  EXPECT_NE(SaveSettings(dangling.string(), 2, false).find("a link that leads nowhere"),
            std::string::npos);

  EXPECT_NE(SaveSettings("", 2, false).find("no home directory"), std::string::npos);

  if (geteuid() != 0) {  // root writes into every directory
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(SaveSettings((locked / "settings.ini").string(), 2, false).find("Permission denied"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(locked));
  }
}

}  // namespace
}  // namespace vorlimba::app
