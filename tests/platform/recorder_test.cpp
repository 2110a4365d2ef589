// The recorder: the lines it writes for what the pumps deliver, and the file they go to.
#include "platform/recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

QueuedWindow::Events Keys(std::vector<std::pair<PhysicalKey, bool>> changes) {
  return [changes](QueuedWindow&, Keyboard& keys, Delivery&) {
    for (const auto& [key, down] : changes)
      keys.Physical(key, down);
  };
}

constexpr bool kDown = true;
constexpr bool kUp = false;

// Runs the queued pumps through a platform core with a recorder, until the queue is empty or
// the window closes.
std::vector<std::string> Record(QueuedWindow& window, MemorySink& sink, size_t pumps) {
  Core core(window, nullptr);
  Recorder recorder(sink);
  core.set_recorder(&recorder);
  InstallCore(core);
  try {
    core.ShowMainForm();
    for (size_t i = 0; i < pumps; ++i)
      core.Pump();
  } catch (const WindowClosed&) {
  }
  return sink.writes;
}

TEST(Recorder, WritesEachPumpsKeyChangesTickAndCloseAsItsOwnLines) {
  QueuedWindow window;
  auto& q = window.queued;
  q.push_back(Keys({{PhysicalKey::Return, kDown}}));  // at load: iteration 0
  q.push_back(Keys({{PhysicalKey::Return, kUp}}));
  // Keypad Enter is Return too: each key that goes down sets the record, so each is a line,
  // but the game key stays held until both are up.
  q.push_back(Keys({{PhysicalKey::KeypadEnter, kDown}, {PhysicalKey::Return, kDown}}));
  q.push_back(Keys({{PhysicalKey::Return, kUp}}));
  q.push_back(Keys({{PhysicalKey::KeypadEnter, kUp}}));
  // Held keys auto-repeat: every repeat is another down.
  q.push_back(Keys({{PhysicalKey::Space, kDown}, {PhysicalKey::Left, kDown}}));
  q.push_back(Keys({{PhysicalKey::Space, kDown}, {PhysicalKey::Space, kDown}}));
  // The focus goes: every held key comes up; their own key-ups, when they arrive, change
  // nothing.
  q.push_back([](QueuedWindow&, Keyboard& keys, Delivery&) { keys.ReleaseAll(); });
  q.push_back(Keys({{PhysicalKey::Left, kUp}, {PhysicalKey::Space, kUp}}));
  // A second passes: the timer ticks, after the key changes of its pump.
  q.push_back([](QueuedWindow& w, Keyboard& keys, Delivery&) {
    w.clock += 1000;
    keys.Physical(PhysicalKey::Right, kDown);
  });
  q.push_back([](QueuedWindow&, Keyboard& keys, Delivery& d) {
    d.close = true;
    keys.Physical(PhysicalKey::Right, kUp);
  });
  q.push_back(Keys({{PhysicalKey::Left, kDown}}));  // never delivered: the window is closed

  MemorySink sink;
  EXPECT_EQ(Record(window, sink, 100), (std::vector<std::string>{
                                           "0 Return down\n",
                                           "1 Return up\n",
                                           "2 Return down\n2 Return down\n",
                                           "4 Return up\n",
                                           "5 Space down\n5 Left down\n",
                                           "6 Space down\n6 Space down\n",
                                           "7 Left up\n7 Space up\n",
                                           "9 Right down\n9 tick\n",
                                           "10 Right up\n10 close\n",
                                       }));
}

TEST(Recorder, ACloseAtLoadIsIterationZero) {
  QueuedWindow window;
  window.queued.push_back([](QueuedWindow&, Keyboard&, Delivery& d) { d.close = true; });
  MemorySink sink;
  EXPECT_EQ(Record(window, sink, 5), std::vector<std::string>{"0 close\n"});
}

TEST(Recorder, AFailedWriteStopsTheRecordingAndTheGameGoesOn) {
  QueuedWindow window;
  for (int i = 0; i < 4; ++i)
    window.queued.push_back(Keys({{PhysicalKey::Space, kDown}}));
  size_t pumps_after = 0;
  window.queued.push_back([&](QueuedWindow&, Keyboard&, Delivery&) { ++pumps_after; });
  MemorySink sink;
  sink.fail_from = 2;
  ::testing::internal::CaptureStderr();
  const std::vector<std::string> writes = Record(window, sink, 6);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(writes, (std::vector<std::string>{"0 Space down\n", "1 Space down\n"}));
  EXPECT_EQ(warning,
            "vorlimba: warning: cannot write the test's sink: it is full; the recording stops "
            "here, the game goes on\n")
      << "one warning line, however many pumps follow";
  EXPECT_EQ(pumps_after, 1u) << "the pumps went on after the failure";
}

// Every key record the game can see, after a pump, stays the same when the pump's lines are
// played back as the key script plays them (down: Press, up: Release).
TEST(Recorder, ItsLinesReplayTheKeyRecordsExactly) {
  std::mt19937 random(20240611);
  const PhysicalKey physical[] = {PhysicalKey::Return, PhysicalKey::KeypadEnter, PhysicalKey::Left,
                                  PhysicalKey::Right, PhysicalKey::Space};
  const Key game[] = {Key::Return, Key::Left, Key::Right, Key::Space};
  MemorySink sink;
  Recorder recorder(sink);
  Keyboard live;
  live.set_observer(&recorder);
  Keyboard replayed;
  for (uint64_t pump = 0; pump < 5000; ++pump) {
    recorder.BeginPump(pump);
    sink.writes.clear();
    const int events = std::uniform_int_distribution<int>(0, 4)(random);
    for (int e = 0; e < events; ++e) {
      const int kind = std::uniform_int_distribution<int>(0, 20)(random);
      if (kind == 0) {
        live.ReleaseAll();
      } else if (kind == 1) {
        live.Tap(game[std::uniform_int_distribution<int>(0, 3)(random)]);
      } else {
        live.Physical(physical[std::uniform_int_distribution<int>(0, 4)(random)], kind % 2 == 0);
      }
    }
    recorder.EndPump();
    for (const std::string& lines : sink.writes) {
      std::istringstream in(lines);
      uint64_t iteration = 0;
      std::string key;
      std::string action;
      while (in >> iteration >> key >> action) {
        ASSERT_EQ(iteration, pump);
        const Key k = key == "Return"  ? Key::Return
                      : key == "Left"  ? Key::Left
                      : key == "Right" ? Key::Right
                                       : Key::Space;
        ASSERT_TRUE(action == "down" || action == "up") << action;
        if (action == "down") {
          replayed.Press(k);
        } else {
          replayed.Release(k);
        }
      }
    }
    // The game queries some keys each frame, by either query; each query clears the record.
    for (const Key k : game) {
      switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0:
          ASSERT_EQ(live.QueryDown(k), replayed.QueryDown(k)) << "pump " << pump;
          break;
        case 1:
          ASSERT_EQ(live.QueryHeld(k), replayed.QueryHeld(k)) << "pump " << pump;
          break;
        default:
          break;
      }
    }
  }
}

TEST(RecordingOpening, NamesTheVersionAndTheDateThenMarksARecording) {
  const std::string opening = RecordingOpening("1.2.3", 0);
  std::vector<std::string> lines;
  std::istringstream in(opening);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "0 recording");
  EXPECT_EQ(opening.back(), '\n');
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, 2), "# ") << lines[i];
  EXPECT_NE(lines[0].find("vorlimba 1.2.3"), std::string::npos) << lines[0];
  // The epoch, in whatever zone the test runs: 1969-12-31 or 1970-01-01.
  EXPECT_TRUE(lines[0].find(" 1970-01-01 ") != std::string::npos ||
              lines[0].find(" 1969-12-31 ") != std::string::npos)
      << lines[0];
}

class RecordingFileTest : public ::testing::Test {
 protected:
  RecordingFileTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlimba-recorder-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~RecordingFileTest() override { std::filesystem::remove_all(dir_); }

  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

TEST_F(RecordingFileTest, WritesTheOpeningThenEachWriteAtOnce) {
  const auto path = dir_ / "game.keys";
  std::string error;
  auto file = RecordingFile::Create(path.string(), "0 recording\n", error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(Contents(path), "0 recording\n");
  ASSERT_TRUE(file->Write("3 Left down\n", error)) << error;
  EXPECT_EQ(Contents(path), "0 recording\n3 Left down\n") << "nothing held back in a buffer";
  // An existing file is made over.
  file.reset();
  file = RecordingFile::Create(path.string(), "0 recording\n", error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(Contents(path), "0 recording\n");
}

TEST_F(RecordingFileTest, AFileThatCannotBeMadeOrWrittenIsOneLineOfReason) {
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {(dir_ / "missing" / "game.keys").string(), "cannot create the recording '" +
                                                      (dir_ / "missing" / "game.keys").string() +
                                                      "': No such file or directory"},
      {dir_.string(), "cannot create the recording '" + dir_.string() + "': Is a directory"},
      {"/dev/full", "cannot write the recording '/dev/full': No space left on device"},
      {(dir_ / "bad\x1b[m").string(),
       "cannot create the recording '" + dir_.string() + "/bad\\x1b[m': Is a directory"},
      // A long path is cut as every error line cuts what it names.
      {"/" + std::string(3072, 'p'),
       "cannot create the recording '/" + std::string(79, 'p') + "'...: File name too long"},
  };
  std::filesystem::create_directory(dir_ / "bad\x1b[m");
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RecordingFile::Create(c.path, "0 recording\n", error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(RecordingFileTest, AWriteCutShortLeavesTheFileEndingWithAWholeLine) {
  const auto path = dir_ / "game.keys";
  std::string error;
  auto file = RecordingFile::Create(path.string(), "0 recording\n", error);
  ASSERT_TRUE(file) << error;
  // A file size limit stands in for a disk that fills up: the write gets in part of the way.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 30;  // the second write stops in its first line
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool first = file->Write("1 Left down\n", error);
  const bool second = file->Write("2 Left up\n2 Space down\n", error);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, "cannot write the recording '" + path.string() + "': File too large");
  EXPECT_EQ(Contents(path), "0 recording\n1 Left down\n");
}

// The limit on a file's size stands in for a disk that fills up; it is lifted again however
// the write went.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~SizeLimit() { EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved_), 0); }

 private:
  rlimit saved_{};
};

// A recording on standard output, which a shell may have pointed at the end of a file that
// holds more: a write cut short is cut off again there, and what came before stays.
TEST_F(RecordingFileTest, ACutWriteOnStandardOutputKeepsWhatCameBefore) {
  const auto path = dir_ / "log.txt";
  std::ofstream(path) << "what the shell wrote first\n";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int log = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  ASSERT_EQ(::dup2(log, STDOUT_FILENO), STDOUT_FILENO);
  ::close(log);
  std::string error;
  bool second = true;
  {
    auto file = RecordingFile::Create("-", "0 recording\n", error);
    EXPECT_TRUE(file) << error;
    if (file) {
      const SizeLimit limit(50);  // the write stops in its first line
      second = file->Write("2 Left up\n2 Space down\n", error);
    }
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, "cannot write standard output: File too large");
  EXPECT_EQ(Contents(path), "what the shell wrote first\n0 recording\n");
}

// A file that can grow but not shrink (a sealed memory file) keeps its cut line, and the error
// says so.
TEST_F(RecordingFileTest, ACutLineThatCannotBeCutOffIsReported) {
  const int memory = ::memfd_create("vorlimba-recording", MFD_ALLOW_SEALING);
  ASSERT_GE(memory, 0);
  const std::string path = "/proc/self/fd/" + std::to_string(memory);
  std::string error;
  auto file = RecordingFile::Create(path, "0 recording\n", error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  bool second = true;
  {
    const SizeLimit limit(20);
    second = file->Write("1 Left down\n", error);
  }
  EXPECT_FALSE(second);
  EXPECT_EQ(error,
            "cannot write the recording '" + path +
                "': File too large, and its last line stays cut short (it cannot be cut off: "
                "Operation not permitted)");
  file.reset();
  ::close(memory);
}

TEST_F(RecordingFileTest, AFileThatCannotTakeTheOpeningIsRemovedAgain) {
  const auto path = dir_ / "game.keys";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool made = RecordingFile::Create(path.string(), "0 recording\n", error) != nullptr;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(made);
  EXPECT_EQ(error, "cannot write the recording '" + path.string() + "': File too large");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vorlimba::testing
