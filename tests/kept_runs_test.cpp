// Every game played is kept: its recording from the window's load to the title that follows
// it (or to the close), written whole into the runs folder, replays that game exactly; a folder
// that cannot take it is one warning, and the game goes on.
#include "app/kept_runs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/loop.h"
#include "game/state.h"
#include "game_fixture.h"
#include "platform/core.h"
#include "platform/os/new_file.h"
#include "platform/recorder.h"
#include "platform/run_keeping.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba::testing {
namespace {

namespace fs = std::filesystem;
using app::RunKeeper;

// The virtual platform with a window's clock: every sleep up to 9 ms late, so the timer ticks
// at other iterations than on the virtual clock, as in a real window.
class LateSleeps : public Backend {
 public:
  explicit LateSleeps(VirtualBackend& inner) : inner_(inner) {}
  uint32_t Clock() override { return inner_.Clock(); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms + late_(random_)); }
  void Show(const Core& core) override { inner_.Show(core); }
  Delivery DeliverEvents(Keyboard& keys) override { return inner_.DeliverEvents(keys); }
  void Present(const Core& core) override { inner_.Present(core); }

 private:
  VirtualBackend& inner_;
  std::mt19937 random_{5};
  std::uniform_int_distribution<uint32_t> late_{0, 9};
};

// Two games in one session: the first started at once and lost with no key touched, a second
// started at iteration 4000 (long after the first is over) and left by closing the window.
std::vector<ScriptEvent> TwoGames() {
  return {
      Down(5, Key::Return),   Up(6, Key::Return),    Down(4000, Key::Return), Up(4001, Key::Return),
      Down(4100, Key::Space), Down(4150, Key::Left), Up(4170, Key::Left),     Close(4300)};
}

class KeptRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-runs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    folder_ = (dir_ / "data" / "vorlimba" / "runs").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Plays `events` with a keeper of the runs in `folder_` and (with `drift`) a window's
  // drifting clock: every presented frame.
  std::vector<Frame> Play(std::vector<ScriptEvent> events, WriteFunction write = nullptr,
                          bool drift = true) {
    std::vector<Frame> frames;
    VirtualBackend virtual_backend(0, std::move(events), 0);
    LateSleeps late(virtual_backend);
    Backend& backend = drift ? static_cast<Backend&>(late) : virtual_backend;
    virtual_backend.set_observer([&](uint64_t, const Core& core) {
      frames.push_back({backend.Clock(), gs, core.playfield().draws(), core.gauge().sen.visible,
                        core.gauge().sen.x2});
    });
    // Each game named by a moment of its own: 2027-01-01 03:15:00 and a minute later.
    std::time_t clock = 1798773300;
    RunKeeper keeper(
        folder_, "test", [this](const std::string& line) { warnings_.push_back(line); }, write,
        [&clock] { return clock += 60; });
    Recorder recorder(keeper.log());
    RunModule(kGame, backend, {&recorder, &keeper});
    keeper.Closed();
    return frames;
  }

  std::vector<std::string> Kept() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  std::string folder_;
  std::vector<std::string> warnings_;
};

// The replay of a kept file agrees with the game as played, frame for frame, up to `through`.
void ExpectReplays(const std::string& text, const std::vector<Frame>& played, uint64_t through) {
  const ScriptResult parsed = ParseScript(text, "kept run");
  ASSERT_EQ(parsed.error, "");
  ASSERT_TRUE(IsRecording(parsed.events));
  const std::vector<Frame> replayed = RunGame(parsed.events, through + 1);
  ASSERT_EQ(replayed.size(), through + 1);
  for (uint64_t i = 0; i <= through; ++i) {
    ASSERT_EQ(std::memcmp(&replayed[i].state, &played[i].state, sizeof(GameState)), 0)
        << "the game states part at iteration " << i;
    ASSERT_TRUE(replayed[i].draws == played[i].draws) << "iteration " << i;
  }
}

// The iteration of a recording's last line.
uint64_t LastLine(const std::string& text) {
  const ScriptResult parsed = ParseScript(text, "kept run");
  return parsed.events.empty() ? 0 : parsed.events.back().iteration;
}

TEST_F(KeptRunsTest, EachGameIsKeptToTheTitleAfterItOrTheCloseAndReplaysExactly) {
  const std::vector<Frame> played = Play(TwoGames());
  ASSERT_EQ(played.size(), 4300u);
  // The first game was over, and the title back, long before the second began.
  size_t over = 7;
  while (over < played.size() && played[over].state.InGame != 0)
    ++over;
  ASSERT_LT(over, 3900u);
  EXPECT_TRUE(warnings_.empty());

  const std::vector<std::string> kept = Kept();
  ASSERT_EQ(kept, (std::vector<std::string>{"vorlimba-20270101-031600.keys",
                                            "vorlimba-20270101-031700.keys"}));
  // The first ends with the tick that ended the game, at the title's first pass: no further.
  const std::string first = Read(kept[0]);
  EXPECT_EQ(LastLine(first), over);
  EXPECT_TRUE(first.ends_with(std::to_string(over) + " tick\n")) << first.substr(first.size() - 80);
  ExpectReplays(first, played, over);
  // The second is the whole session but its close: the first's lines, then its own.
  const std::string second = Read(kept[1]);
  EXPECT_EQ(second.find("close"), std::string::npos);
  const auto events = [](const std::string& text) { return text.substr(text.find("0 recording")); };
  EXPECT_TRUE(events(second).starts_with(events(first)));
  EXPECT_TRUE(first.starts_with("# A game of Vorlimba, recorded by vorlimba test on 2027-01-01"));
  ExpectReplays(second, played, 4299);
}

TEST_F(KeptRunsTest, AGameThatReachedTheEndingSaysSoInItsName) {
  const ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_KEYS);
  ASSERT_EQ(script.error, "");
  // On the simulator's clock, for which the script was made.
  const std::vector<Frame> played = Play(script.events, nullptr, false);
  ASSERT_NE(played.back().state.EndingOn, 0) << "the fixture no longer reaches the ending";
  ASSERT_EQ(Kept(), (std::vector<std::string>{"vorlimba-20270101-031600-ending.keys"}));
  ExpectReplays(Read(Kept()[0]), played, played.size() - 1);
}

TEST_F(KeptRunsTest, TheFolderKeepsTheLastFiftyAndEveryEnding) {
  // Fifty games kept from earlier days, one of them an ending, and files that are no runs.
  fs::create_directories(folder_);
  std::vector<std::string> before;
  for (int day = 1; day <= 50; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "vorlimba-2026%02d%02d-120000%s.keys", 1 + day / 28,
                  1 + day % 28, day == 25 ? "-ending" : "");
    std::ofstream(fs::path(folder_) / name) << "0 recording\n";
    before.push_back(name);
  }
  std::ofstream(fs::path(folder_) / "notes.txt") << "mine\n";
  std::ofstream(fs::path(folder_) / ".vorlimba-0badcafe.keys.part") << "0 recordi";
  std::sort(before.begin(), before.end());
  Play({Down(5, Key::Return), Up(6, Key::Return), Close(100)});
  std::vector<std::string> want(before.begin(), before.end());
  // The oldest game that did not reach the ending went; the left-over part of a cut-short
  // write went with it; the player's own file stayed.
  const std::string oldest_plain = "vorlimba-20260102-120000.keys";
  ASSERT_NE(std::find(want.begin(), want.end(), oldest_plain), want.end());
  want.erase(std::find(want.begin(), want.end(), oldest_plain));
  want.push_back("notes.txt");
  want.push_back("vorlimba-20270101-031600.keys");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Kept(), want);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KeptRunsTest, AFolderThatCannotTakeTheGameIsOneWarningAndTheGameGoesOn) {
  struct Case {
    const char* what;
    bool folder_is_a_file;
    std::vector<std::string> there;  // the files in the folder before
    WriteFunction write;
    const char* reason;
  };
  // A disk with 500 bytes free: part of the first game's file goes in.
  const WriteFunction full = [](int fd, const void* bytes, size_t count) -> ssize_t {
    static size_t room = 500;
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    const size_t put = std::min(count, room);
    room -= put;
    return ::write(fd, bytes, put);
  };
  // Every name of the second the first game started in (03:16:00) taken.
  std::vector<std::string> taken;
  const std::time_t first_start = 1798773360;
  std::tm local{};
  ASSERT_NE(localtime_r(&first_start, &local), nullptr);
  for (int n = 1; n <= kNewFileNames; ++n)
    taken.push_back(RunName(local, n, false));
  std::sort(taken.begin(), taken.end());
  for (const Case& c : {Case{"the folder a file", true, {}, nullptr, "is not a folder"},
                        Case{"a full disk", false, {}, full, "No space left on device"},
                        Case{"every name taken", false, taken, nullptr,
                             "a thousand games were started this second"}}) {
    SCOPED_TRACE(c.what);
    warnings_.clear();
    std::error_code ignored;
    fs::remove_all(dir_ / "data", ignored);
    if (c.folder_is_a_file) {
      fs::create_directories(fs::path(folder_).parent_path());
      std::ofstream(folder_) << "not a folder\n";
    }
    for (const std::string& name : c.there) {
      fs::create_directories(folder_);
      std::ofstream(fs::path(folder_) / name) << "0 recording\n";
    }
    const std::vector<Frame> played = Play(TwoGames(), c.write);
    // Both games were played to the close; one line told of the first game's failure, and the
    // second said nothing more.
    EXPECT_EQ(played.size(), 4300u);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_TRUE(warnings_[0].starts_with("warning: cannot keep the game in '" + folder_ + "': "))
        << warnings_[0];
    EXPECT_NE(warnings_[0].find(c.reason), std::string::npos) << warnings_[0];
    EXPECT_TRUE(warnings_[0].ends_with("; the games of this run are not kept, the game goes on"))
        << warnings_[0];
    if (!c.folder_is_a_file) {
      EXPECT_EQ(Kept(), c.there) << "a part of the file was left";
    }
  }
}

TEST(RunsFolder, IsTheDataHomesUnlessItIsRelative) {
  EXPECT_EQ(app::RunsFolder("/d/data", "/home/ann"), "/d/data/vorlimba/runs");
  EXPECT_EQ(app::RunsFolder("/d/data/", "/home/ann"), "/d/data/vorlimba/runs");
  EXPECT_EQ(app::RunsFolder(nullptr, "/home/ann"), "/home/ann/.local/share/vorlimba/runs");
  EXPECT_EQ(app::RunsFolder("", "/home/ann/"), "/home/ann/.local/share/vorlimba/runs");
  EXPECT_EQ(app::RunsFolder("data", "/home/ann"), "/home/ann/.local/share/vorlimba/runs");
  EXPECT_EQ(app::RunsFolder("data", "home"), "");
  EXPECT_EQ(app::RunsFolder(nullptr, nullptr), "");
}

TEST(LatestRun, IsTheNewestNameOrOneLineSayingThereIsNone) {
  std::string pattern = (fs::temp_directory_path() / "vorlimba-latest-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  EXPECT_EQ(app::FindLatestRun((dir / "none").string()).error,
            "--replay last: no game is kept in '" + (dir / "none").string() + "' yet");
  EXPECT_EQ(app::FindLatestRun(dir.string()).error,
            "--replay last: no game is kept in '" + dir.string() + "' yet");
  for (const char* name : {"vorlimba-20270101-031500-9.keys", "vorlimba-20270101-031500-10.keys",
                           "vorlimba-20261231-235959-ending.keys", "vorlimba-20990101-000000.gif"})
    std::ofstream(dir / name) << "0 recording\n";
  fs::create_directory(dir / "vorlimba-20990101-000000.keys");  // a folder is no run
  const app::LatestRun latest = app::FindLatestRun(dir.string());
  EXPECT_EQ(latest.error, "");
  EXPECT_EQ(latest.path, (dir / "vorlimba-20270101-031500-10.keys").string());
  EXPECT_NE(app::FindLatestRun("").error, "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlimba::testing
