// Where screenshots go, what they are called, and how they are written.
#include "platform/window/screenshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/new_file.h"
#include "platform/os/pictures_folder.h"
#include "platform/os/text.h"

namespace vorlimba {
namespace {

namespace fs = std::filesystem;

// Gives a test a directory of its own and removes it, with what the test put in it, when the
// object goes out of scope, so a failed expectation leaves nothing behind either.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated buffer; the
    // string must be a named variable rather than a temporary path.
    std::string pattern = (fs::temp_directory_path() / "vorlimba-shot-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code error;
    // Removing an entry takes write permission on the directory that holds it, and a test may have
    // locked some. The walk gives the owner's rights back before remove_all runs.
    for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
      if (entry.is_directory(error)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
      }
    }
    // The walk yields only what is below path_, so the top directory is unlocked separately.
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
  // Escapes are doubled here: the fourth case's file holds $HOME/My \"Pics\" between its outer
  // quotes, and the backslashes must be gone from the folder returned. The rejected forms fall
  // back to the same folder as a missing file.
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
    // A fresh directory for each case, so the null case finds no file left by another.
    TempDir config;
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // next line looks for it.
    if (c.dirs != nullptr) std::ofstream(config.path() / "user-dirs.dirs") << c.dirs;
    EXPECT_EQ(DesktopPicturesFolder("/home/ann", config.path().c_str()), c.expected)
        << (c.dirs ? c.dirs : "no file");
  }
  // Without XDG_CONFIG_HOME (or with a relative one), the file is in ~/.config.
  TempDir home;
  // An ofstream creates a file but not its parent directory.
  fs::create_directories(home.path() / ".config");
  std::ofstream(home.path() / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/P\"\n";
  const std::string h = home.path().string();
  EXPECT_EQ(DesktopPicturesFolder(h.c_str(), nullptr), h + "/P");
  EXPECT_EQ(DesktopPicturesFolder(h.c_str(), "relative/config"), h + "/P");
  // With neither a home nor a config folder there is nothing to build a path from, and the result
  // is empty.
  EXPECT_EQ(DesktopPicturesFolder(nullptr, nullptr), "");
}

// The pictures folder found with `config`'s user-dirs.dirs, or "(still reading)" when the
// reader is still at it after a generous while: a reader stuck on a FIFO is never freed, so it
// is left behind in a thread of its own.
std::string FolderWithin(const fs::path& config) {
  auto found = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = found->get_future();
  std::thread([found, config] {
    found->set_value(DesktopPicturesFolder("/home/ann", config.c_str()));
  }).detach();
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return "(still reading)";
  }
  return answer.get();
}

TEST(Screenshot, OnlyASmallRegularUserDirsFileIsRead) {
  // A FIFO is never waited on, a device never read without end, a huge file not read at all.
  TempDir fifo;
  ASSERT_EQ(mkfifo((fifo.path() / "user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(FolderWithin(fifo.path()), "/home/ann/Pictures");
  TempDir zero;
  fs::create_symlink("/dev/zero", zero.path() / "user-dirs.dirs");
  EXPECT_EQ(FolderWithin(zero.path()), "/home/ann/Pictures");
  TempDir huge;
  std::ofstream(huge.path() / "user-dirs.dirs")
      << std::string(kUserDirsLimit, '#') << "\nXDG_PICTURES_DIR=\"/srv/p\"\n";
  EXPECT_EQ(FolderWithin(huge.path()), "/home/ann/Pictures");
  // A link to the desktop's own file is followed.
  TempDir linked;
  std::ofstream(linked.path() / "real.dirs") << "XDG_PICTURES_DIR=\"/srv/p\"\n";
  fs::create_symlink(linked.path() / "real.dirs", linked.path() / "user-dirs.dirs");
  EXPECT_EQ(FolderWithin(linked.path()), "/srv/p");
}

TEST(Screenshot, AFolderNameWithANulByteIsNoFolder) {
  using namespace std::string_literals;
  EXPECT_EQ(PicturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME/a\0b\"\n"s, "/home/ann"),
            std::nullopt);
  EXPECT_EQ(PicturesFolderInUserDirs(
                "XDG_PICTURES_DIR=\"/srv/p\"\nXDG_PICTURES_DIR=\"/srv/\0x\"\n"s, "/home/ann"),
            "/srv/p");
  // Lines end at LF only, the last without one too.
  EXPECT_EQ(PicturesFolderInUserDirs("XDG_PICTURES_DIR=\"/srv/p\"", ""), "/srv/p");
}

// A fixed time, 2 January 2026, 03:04:05, which the names below show as 20260102-030405. tm_year
// counts from 1900 and tm_mon from 0. The single-digit fields also check the padding with zeros.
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

// Reads the raw bytes: stream-buffer iterators skip no whitespace, and binary mode translates no
// line ends. A file that can't be opened gives an empty vector, which matches none of the pictures
// saved below.
std::vector<uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Screenshot, EachInTheSameSecondGetsANameOfItsOwn) {
  TempDir pictures;
  const std::string folder = (pictures.path() / "Vorlimba").string();  // made on the way
  const std::vector<uint8_t> first = {1, 2, 3};
  const std::vector<uint8_t> second(70000, 9);
  const std::vector<uint8_t> third = {4};
  const SavedFile a = SaveScreenshot(folder, first, Moment());
  const SavedFile b = SaveScreenshot(folder, second, Moment());
  const SavedFile c = SaveScreenshot(folder, third, Moment(), kClipKind);
  EXPECT_EQ(a.path, folder + "/vorlimba-20260102-030405.png") << a.error;
  EXPECT_EQ(b.path, folder + "/vorlimba-20260102-030405-2.png") << b.error;
  EXPECT_EQ(c.path, folder + "/vorlimba-20260102-030405.gif") << c.error;
  EXPECT_EQ(Contents(a.path), first);
  EXPECT_EQ(Contents(b.path), second);
  EXPECT_EQ(Contents(c.path), third);
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsOneLineOfError) {
  TempDir pictures;
  // A file where the folder should be, or above it: even root cannot make the folder.
  std::ofstream(pictures.path() / "file") << "not a folder";
  // The first path is itself a file; the second would need a directory inside that file.
  std::vector<fs::path> folders = {pictures.path() / "file", pictures.path() / "file/Vorlimba"};
  // A folder without write permission (root writes in any folder).
  if (geteuid() != 0) {
    // Both levels must exist before the outer one is locked, as nothing can be created in it
    // afterwards.
    fs::create_directories(pictures.path() / "locked/Vorlimba");
    fs::permissions(pictures.path() / "locked/Vorlimba",
                    fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(pictures.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // This folder exists but takes no new file; the next one doesn't exist and can't be made in
    // its locked parent.
    folders.push_back(pictures.path() / "locked/Vorlimba");
    folders.push_back(pictures.path() / "locked/Other");
  }
  for (const fs::path& folder : folders) {
    const SavedFile saved = SaveScreenshot(folder.string(), std::vector<uint8_t>{1}, Moment());
    EXPECT_TRUE(saved.path.empty());
    // The message must name the folder that failed, so the player can tell where the picture
    // should have gone.
    EXPECT_NE(saved.error.find(folder.string()), std::string::npos) << saved.error;
    EXPECT_EQ(saved.error.find('\n'), std::string::npos);
  }
}

TEST(Screenshot, AnErrorLineQuotesTheFolderAndGivesTheSystemsReason) {
  TempDir pictures;
  std::ofstream(pictures.path() / "file") << "not a folder";
  const std::string escape = (pictures.path() / "file" / "\x1b[2J\x07").string();
  const std::string long_path = (pictures.path() / "file" / std::string(3000, 'x')).string();
  fs::create_directory_symlink(pictures.path() / "gone", pictures.path() / "Vorlimba");
  struct Case {
    std::string folder;
    std::string error_start;  // the line up to the reason
    std::string reason;
  };
  const std::string at = pictures.path().string();
  const Case cases[] = {
      {escape, "cannot make the folder '" + at + "/file/\\x1b[2J\\x07': ", "Not a directory"},
      {long_path,
       "cannot make the folder '" + long_path.substr(0, 80) + "'...: ", "Not a directory"},
      {at + "/Vorlimba", "cannot make the folder '" + at + "/Vorlimba': ",
       "'" + at + "/Vorlimba' is a link to '" + at + "/gone', which does not exist"},
  };
  for (const Case& c : cases) {
    const SavedFile saved = SaveScreenshot(c.folder, std::vector<uint8_t>{1}, Moment());
    EXPECT_EQ(saved.path, "");
    EXPECT_EQ(saved.error, c.error_start + c.reason);
  }

  // A file-size limit: the write's own reason, and no temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const SavedFile big = SaveScreenshot(at + "/big", std::vector<uint8_t>(10000, 7), Moment());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_EQ(big.error, "cannot write a screenshot in '" + at + "/big': File too large");
}

TEST(Screenshot, AFileThatCannotBeNamedSaysSo) {
  TempDir pictures;
  // Every name of the second taken, by screenshots or clips.
  const fs::path full = pictures.path() / "full";
  fs::create_directories(full);
  for (const SavedKind& kind : {kScreenshotKind, kClipKind}) {
    for (int n = 1; n <= kNewFileNames; ++n)
      std::ofstream(full / ScreenshotName(Moment(), n, kind.extension)) << "taken";
  }
  // A folder whose path leaves room for the temporary file's name (27 characters) but not for
  // the file's own (28): the system refuses the name.
  fs::path deep = pictures.path();
  constexpr size_t kDeep = 4095 - 28;
  while (deep.string().size() < kDeep) {
    const size_t left = kDeep - deep.string().size() - 1;
    deep /= std::string(std::min<size_t>(left, 200), 'd');
  }
  ASSERT_EQ(deep.string().size(), kDeep);
  struct Case {
    fs::path folder;
    SavedKind kind;
    std::string reason;
  };
  const Case cases[] = {
      {full, kScreenshotKind, "a thousand screenshots were taken this second"},
      {full, kClipKind, "a thousand clips were taken this second"},
      {deep, kScreenshotKind, "File name too long"},
  };
  for (const Case& c : cases) {
    const SavedFile saved =
        SaveScreenshot(c.folder.string(), std::vector<uint8_t>{1}, Moment(), c.kind);
    EXPECT_EQ(saved.path, "");
    EXPECT_EQ(saved.error, "cannot name a " + std::string(c.kind.noun) + " in " +
                               Quote(c.folder.string()) + ": " + c.reason);
  }
}

TEST(Screenshot, ASaveTakesAwayWhatCutSavesOfScreenshotsAndClipsLeft) {
  // Screenshots and clips share the folder; the runs folder's temporary files are not theirs.
  for (const SavedKind& kind : {kScreenshotKind, kClipKind}) {
    TempDir pictures;
    const fs::path folder = pictures.path() / "Vorlimba";
    fs::create_directories(folder);
    for (const char* name : {".vorlimba-0123abcd.png.part", ".vorlimba-0badc0de.gif.part",
                             ".vorlimba-0badcafe.keys.part"})
      std::ofstream(folder / name) << "bytes";
    const SavedFile saved =
        SaveScreenshot(folder.string(), std::vector<uint8_t>{1}, Moment(), kind);
    ASSERT_NE(saved.path, "") << saved.error;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".vorlimba-0badcafe.keys.part",
                                              fs::path(saved.path).filename().string()}))
        << kind.noun;
  }
}

TEST(Screenshot, TheNoteNamesTheFileFromThePicturesFoldersOwnName) {
  struct Case {
    const char* pictures;
    const char* path;
    const char* note;
  };
  // The note starts at the last part of the pictures folder, with trailing slashes ignored and the
  // path's own separators kept. The root has no name, so there the note starts just below it.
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
  // Two different pixels side by side, enlarged three times, must fill columns 0 to 2 and 3 to 5
  // exactly; any blending where they meet fails the comparison.
  Image frame(2, 1);
  frame.At(0, 0) = 0x112233;
  frame.At(1, 0) = 0x445566;
  const Image big = ScaledPicture(frame, 3);
  // The sizes are asserted, not just expected, because the loops below read pixels by these
  // bounds.
  ASSERT_EQ(big.width, 6);
  ASSERT_EQ(big.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(big.At(x, y), x < 3 ? 0x112233u : 0x445566u);
  }
}

}  // namespace
}  // namespace vorlimba
