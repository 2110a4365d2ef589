// A new file is written whole, under the first free name of its row, never over another file,
// and a failure leaves nothing behind: not even the temporary file.
#include "platform/os/new_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace vorlimba {
namespace {

namespace fs = std::filesystem;

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-new-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    folder_ = (dir_ / "folder").string();
    fs::create_directory(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  // The row a.txt, a-2.txt, a-3.txt, ...
  static NewFileNames Row(std::span<const std::string_view> kinds = {}) {
    return {[](int n) { return n == 1 ? std::string("a.txt") : "a-" + std::to_string(n) + ".txt"; },
            "txt", kinds};
  }
  static FillNewFile Fill(std::string bytes) {
    return [bytes](int fd) { return WriteAll(fd, bytes); };
  }

  void Make(const std::string& name, const std::string& bytes = "mine") const {
    std::ofstream(fs::path(folder_) / name) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string folder_;
};

TEST_F(NewFileTest, TakesTheFirstFreeNameWholeAndReplacesNoFile) {
  // a.txt is the player's, a-2.txt a link to nothing: a name a file has, though it reaches none.
  Make("a.txt");
  fs::create_symlink(dir_ / "gone", fs::path(folder_) / "a-2.txt");
  const std::string big(70000, '9');
  const NewFile first = WriteNewFile(folder_, Row(), Fill(big));
  const NewFile second = WriteNewFile(folder_, Row(), Fill("4"));
  EXPECT_EQ(first.failure, NewFileFailure::kNone) << first.reason;
  EXPECT_EQ(first.path, folder_ + "/a-3.txt");
  EXPECT_EQ(second.path, folder_ + "/a-4.txt");
  EXPECT_EQ(Read("a-3.txt"), big);
  EXPECT_EQ(Read("a-4.txt"), "4");
  EXPECT_EQ(Read("a.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a-2.txt", "a-3.txt", "a-4.txt", "a.txt"}));
}

TEST_F(NewFileTest, AFileWrittenWhileAnotherIsBeingWrittenLeavesThatOneAlone) {
  // The second write starts while the first is half-way: its sweep of left temporary files
  // must not take the first's, which is locked, and the two take names of their own.
  NewFile inner;
  const NewFile outer = WriteNewFile(folder_, Row(), [&](int fd) {
    if (const int reason = WriteAll(fd, "outer "); reason != 0) return reason;
    inner = WriteNewFile(folder_, Row(), Fill("inner"));
    return WriteAll(fd, "whole");
  });
  EXPECT_EQ(inner.path, folder_ + "/a.txt") << inner.reason;
  EXPECT_EQ(outer.path, folder_ + "/a-2.txt") << outer.reason;
  EXPECT_EQ(Read("a.txt"), "inner");
  EXPECT_EQ(Read("a-2.txt"), "outer whole");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a-2.txt", "a.txt"}));
}

TEST_F(NewFileTest, TakesAwayOnlyTheTemporaryFilesLeftByCutWrites) {
  struct Case {
    std::string name;
    bool goes;
  };
  const Case cases[] = {
      {".vorlimba-0123abcd.txt.part", true},  // a write that was killed
      {".vorlimba-ffffffff.txt.part", true},
      {".vorlimba-00000000.png.part", true},  // one of the folder's other kinds
      // Another kind of file's, and the player's own files, whatever they look like.
      {".vorlimba-00000000.keys.part", false},
      {".vorlimba-backup.txt.part", false},
      {".vorlimba-0123abcd.txt.part.keep", false},
      {".vorlimba-0123ABCD.txt.part", false},
      {".vorlimba-0123abcd0.txt.part", false},
      {"vorlimba-0123abcd.txt.part", false},
      {".vorlimba-0123abcd.part", false},
  };
  for (const Case& c : cases)
    Make(c.name);
  // Not regular files: a folder, and a link to the player's file.
  Make("../mine");
  fs::create_directory(fs::path(folder_) / ".vorlimba-11111111.txt.part");
  fs::create_symlink(dir_ / "mine", fs::path(folder_) / ".vorlimba-22222222.txt.part");
  // A write going on in another program holds its file locked.
  Make(".vorlimba-33333333.txt.part");
  const int writing = ::open((fs::path(folder_) / ".vorlimba-33333333.txt.part").c_str(), O_RDONLY);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);

  constexpr std::string_view kKinds[] = {"txt", "png"};
  const NewFile file = WriteNewFile(folder_, Row(kKinds), Fill("new"));
  ::close(writing);
  ASSERT_EQ(file.failure, NewFileFailure::kNone) << file.reason;
  std::vector<std::string> want = {".vorlimba-11111111.txt.part", ".vorlimba-22222222.txt.part",
                                   ".vorlimba-33333333.txt.part", "a.txt"};
  for (const Case& c : cases) {
    if (!c.goes) want.push_back(c.name);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(), want);
  EXPECT_EQ(Read("../mine"), "mine");

  // Without kinds of its own, a file takes away the temporary files of its kind alone.
  Make(".vorlimba-0123abcd.txt.part");
  Make(".vorlimba-0123abcd.png.part");
  ASSERT_EQ(WriteNewFile(folder_, Row(), Fill("new")).failure, NewFileFailure::kNone);
  EXPECT_FALSE(fs::exists(fs::path(folder_) / ".vorlimba-0123abcd.txt.part"));
  EXPECT_TRUE(fs::exists(fs::path(folder_) / ".vorlimba-0123abcd.png.part"));
}

TEST_F(NewFileTest, AFailureSaysWhichStepAndWhyAndLeavesNothingBehind) {
  // A disk that fills up part of the way in.
  const FillNewFile full = [](int fd) {
    const int reason = WriteAll(fd, std::string(500, 'x'));
    return reason != 0 ? reason : ENOSPC;
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string folder;  // relative to the test's folder
    FillNewFile fill;
    std::function<std::string(int)> nth;
    NewFileFailure failure;
    std::string reason;
  };
  const auto plain = [](int n) { return "b-" + std::to_string(n) + ".txt"; };
  const auto every_name_taken = [this] {
    for (int n = 1; n <= kNewFileNames; ++n)
      Make("b-" + std::to_string(n) + ".txt");
  };
  std::vector<Case> cases = {
      {"the folder a file", [this] { Make("../file"); }, "file", Fill("x"), plain,
       NewFileFailure::kWrite, "Not a directory"},
      {"no folder", nullptr, "missing", Fill("x"), plain, NewFileFailure::kWrite,
       "No such file or directory"},
      {"a full disk", nullptr, "folder", full, plain, NewFileFailure::kWrite,
       "No space left on device"},
      {"a name too long for the system", nullptr, "folder", Fill("x"),
       [](int) { return std::string(300, 'b'); }, NewFileFailure::kName, "File name too long"},
      {"every name of the row taken", every_name_taken, "folder", Fill("x"), plain,
       NewFileFailure::kNoFreeName, ""},
  };
  // A folder without write permission (root writes in any folder).
  if (geteuid() != 0) {
    cases.push_back(
        {"a folder that cannot be written",
         [this] { fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec); },
         "folder", Fill("x"), plain, NewFileFailure::kWrite, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.prepare) c.prepare();
    const std::vector<std::string> before = Names();
    const NewFile file = WriteNewFile((dir_ / c.folder).string(), {c.nth, "txt"}, c.fill);
    EXPECT_EQ(file.failure, c.failure);
    EXPECT_EQ(file.reason, c.reason);
    EXPECT_EQ(file.path, "");
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(Names(), before);
  }
}

}  // namespace
}  // namespace vorlimba
