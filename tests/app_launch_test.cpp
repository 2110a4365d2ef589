// The player's kept choices around the window: the window opens as the settings file says
// unless the command line says otherwise, and each change the player makes is saved at once,
// a failing save told once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/settings.h"

namespace vorlimba::app {
namespace {

namespace fs = std::filesystem;

class KeptChoicesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-choices-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "settings.ini").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void WriteSettings(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  KeptChoices::Warn Warnings() {
    return [this](const std::string& line) { warnings_.push_back(line); };
  }

  fs::path dir_;
  std::string path_;
  std::vector<std::string> warnings_;
};

TEST_F(KeptChoicesTest, TheWindowOpensAsSavedUnlessTheCommandLineAsksForASize) {
  struct Case {
    std::optional<int> scale_option;
    std::optional<int> want_scale;
    bool want_fullscreen;
  };
  WriteSettings("[window]\nscale = 3\nfullscreen = true\n");
  for (const Case& c : {Case{std::nullopt, std::nullopt, true}, Case{2, 2, false}}) {
    Options options;
    options.scale = c.scale_option;
    const KeptChoices kept(options, path_, Warnings());
    const WindowSetup& setup = kept.setup();
    EXPECT_EQ(setup.scale, c.want_scale);
    EXPECT_EQ(setup.saved_scale, std::optional<int>(3));
    EXPECT_EQ(setup.fullscreen, c.want_fullscreen);
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KeptChoicesTest, EachChangeIsSavedAsItIsMade) {
  WriteSettings("# mine\n[window]\nscale = 3\n[sound]\nvolume = 40\n");
  Options options;
  options.mute = true;  // this run only starts muted: M then unmutes, and that is kept
  const KeptChoices kept(options, path_, Warnings());

  kept.setup().on_change(WindowChoice{5, true});
  Settings loaded = LoadSettings(path_).settings;
  EXPECT_EQ(loaded.scale, std::optional<int>(5));
  EXPECT_TRUE(loaded.fullscreen);
  EXPECT_EQ(loaded.volume, 40);
  EXPECT_FALSE(loaded.muted) << "--mute is not kept";

  kept.setup().on_mute();
  EXPECT_FALSE(LoadSettings(path_).settings.muted);
  kept.setup().on_mute();
  loaded = LoadSettings(path_).settings;
  EXPECT_TRUE(loaded.muted);
  EXPECT_EQ(loaded.scale, std::optional<int>(5)) << "muting keeps the window's choices";
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KeptChoicesTest, TheFilesWarningsAndAFailingSaveAreToldOnce) {
  WriteSettings("[window]\nscale = 3\nfullscreen = maybe\n");
  {
    const KeptChoices kept(Options{}, path_, Warnings());
    EXPECT_EQ(kept.setup().saved_scale, std::optional<int>(3));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("line 3"), std::string::npos) << warnings_[0];
  }
  warnings_.clear();
  // A folder that becomes a plain file during the run: no save can be made.
  const fs::path folder = dir_ / "config";
  const KeptChoices kept(Options{}, (folder / "settings.ini").string(), Warnings());
  EXPECT_TRUE(warnings_.empty());
  std::ofstream(folder, std::ios::binary) << "a file where the folder should be\n";
  kept.setup().on_change(WindowChoice{2, false});
  kept.setup().on_mute();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("cannot save the settings"), std::string::npos) << warnings_[0];
}

// A file that could not be read is one warning, which says that the run's choices will not be
// saved; they are not, and nothing more is said.
TEST_F(KeptChoicesTest, AFileThatCouldNotBeReadIsOneWarningAndStays) {
  const std::string big = "[window]\nscale = 3\n" + std::string(70 * 1024, '#') + "\n";
  WriteSettings(big);
  const KeptChoices kept(Options{}, path_, Warnings());
  EXPECT_EQ(kept.setup().saved_scale, std::nullopt);
  kept.setup().on_change(WindowChoice{2, true});
  kept.setup().on_mute();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("will not be saved"), std::string::npos) << warnings_[0];
  std::ifstream in(path_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), big);
}

}  // namespace
}  // namespace vorlimba::app
