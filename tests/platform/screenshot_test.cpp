// Where screenshots go, what they are called, and how they are written.
#include "platform/window/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/pictures_folder.h"

namespace vorlimba {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-shot-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
      if (entry.is_directory(error)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
      }
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Screenshot, ThePicturesFolderIsTheDesktopsOrHomesPictures) {
  struct Case {
    const char* dirs;  // user-dirs.dirs; null: no file
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"# the desktop's own file\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_PICTURES_DIR = \"/srv/photos/ann\"\n",
       "/srv/photos/ann"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/ann/My \"Pics\""},
      // The last line for the key wins, as the desktop reads the file.
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
      // Forms the desktop never writes are not guessed at: no other variable, no command, no
      // relative path, no value left open.
      {"XDG_PICTURES_DIR=\"$(rm -rf ~)/x\"\n", "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"${HOME}/x\"\n", "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/x\n", "/home/ann/Pictures"},
      {"#XDG_PICTURES_DIR=\"$HOME/x\"\n", "/home/ann/Pictures"},
  };
  for (const Case& c : cases) {
    TempDir config;
    if (c.dirs != nullptr) std::ofstream(config.path() / "user-dirs.dirs") << c.dirs;
    EXPECT_EQ(DesktopPicturesFolder("/home/ann", config.path().c_str()), c.expected)
        << (c.dirs ? c.dirs : "no file");
  }
  // Without XDG_CONFIG_HOME (or with a relative one), the file is in ~/.config.
  TempDir home;
  fs::create_directories(home.path() / ".config");
  std::ofstream(home.path() / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/P\"\n";
  const std::string h = home.path().string();
  EXPECT_EQ(DesktopPicturesFolder(h.c_str(), nullptr), h + "/P");
  EXPECT_EQ(DesktopPicturesFolder(h.c_str(), "relative/config"), h + "/P");
  EXPECT_EQ(DesktopPicturesFolder(nullptr, nullptr), "");
}

std::tm Moment() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  return when;
}

std::vector<uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Screenshot, EachInTheSameSecondGetsANameOfItsOwnAndIsWrittenWhole) {
  TempDir pictures;
  const std::string folder = (pictures.path() / "Vorlimba").string();  // made on the way
  const std::vector<uint8_t> first = {1, 2, 3};
  const std::vector<uint8_t> second(70000, 9);
  const std::vector<uint8_t> third = {4};
  const SavedFile a = SaveScreenshot(folder, first, Moment());
  const SavedFile b = SaveScreenshot(folder, second, Moment());
  const SavedFile c = SaveScreenshot(folder, third, Moment());
  EXPECT_EQ(a.path, folder + "/vorlimba-20260102-030405.png") << a.error;
  EXPECT_EQ(b.path, folder + "/vorlimba-20260102-030405-2.png") << b.error;
  EXPECT_EQ(c.path, folder + "/vorlimba-20260102-030405-3.png") << c.error;
  EXPECT_EQ(Contents(a.path), first);
  EXPECT_EQ(Contents(b.path), second);
  EXPECT_EQ(Contents(c.path), third);
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsOneLineOfError) {
  TempDir pictures;
  // A file where the folder should be, or above it: even root cannot make the folder.
  std::ofstream(pictures.path() / "file") << "not a folder";
  std::vector<fs::path> folders = {pictures.path() / "file", pictures.path() / "file/Vorlimba"};
  // A folder without write permission (root writes in any folder).
  if (geteuid() != 0) {
    fs::create_directories(pictures.path() / "locked/Vorlimba");
    fs::permissions(pictures.path() / "locked/Vorlimba",
                    fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(pictures.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back(pictures.path() / "locked/Vorlimba");
    folders.push_back(pictures.path() / "locked/Other");
  }
  for (const fs::path& folder : folders) {
    const SavedFile saved = SaveScreenshot(folder.string(), std::vector<uint8_t>{1}, Moment());
    EXPECT_TRUE(saved.path.empty());
    EXPECT_NE(saved.error.find(folder.string()), std::string::npos) << saved.error;
    EXPECT_EQ(saved.error.find('\n'), std::string::npos);
  }
}

TEST(Screenshot, TheNoteNamesTheFileFromThePicturesFoldersOwnName) {
  struct Case {
    const char* pictures;
    const char* path;
    const char* note;
  };
  const Case cases[] = {
      {"/home/ann/Pictures", "/home/ann/Pictures/Vorlimba/v.png", "Pictures/Vorlimba/v.png"},
      {"/home/ann/Pictures//", "/home/ann/Pictures/Vorlimba/v.png", "Pictures/Vorlimba/v.png"},
      {"/srv/photos/ann", "/srv/photos/ann/Vorlimba/v.png", "ann/Vorlimba/v.png"},
      {"/", "/Vorlimba/v.png", "Vorlimba/v.png"},
      {"C:\\Users\\ann\\Pictures", "C:\\Users\\ann\\Pictures\\Vorlimba\\v.png",
       "Pictures\\Vorlimba\\v.png"},
      // Not in the folder, though the names start alike: the whole path.
      {"/home/ann/Pic", "/home/ann/Pictures/Vorlimba/v.png", "/home/ann/Pictures/Vorlimba/v.png"},
      {"/home/ann/Pictures", "/home/ann/Pictures", "/home/ann/Pictures"},
      {"", "/tmp/Vorlimba/v.png", "/tmp/Vorlimba/v.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenshotNote(c.pictures, c.path), c.note) << c.pictures << " " << c.path;
}

TEST(Screenshot, ScaledPicturesAreSharpSquares) {
  Image frame(2, 1);
  frame.At(0, 0) = 0x112233;
  frame.At(1, 0) = 0x445566;
  const Image big = ScaledPicture(frame, 3);
  ASSERT_EQ(big.width, 6);
  ASSERT_EQ(big.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(big.At(x, y), x < 3 ? 0x112233u : 0x445566u);
  }
}

}  // namespace
}  // namespace vorlimba
