// A shared run played back for a viewer: the recording reaches the game as in a replay, the
// game's clock runs at the speed asked for and stands still in a pause, and the run stops on
// the frame of the recording's last event.
#include "platform/replay/playback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"

namespace vorlimba {
namespace {

using Action = ScriptEvent::Action;

// A window whose clock the sleeps move, whose player holds Right all along, and which notes
// the iteration of every frame it presents.
class Window : public Backend {
 public:
  uint32_t Clock() override { return clock; }
  void Sleep(uint32_t ms) override { clock += ms; }
  void Show(const Core&) override {}
  Delivery DeliverEvents(Keyboard& keys) override {
    keys.Physical(PhysicalKey::Right, true);
    return {};
  }
  void Present(const Core& core) override { presented.push_back(core.iteration()); }

  uint32_t clock = 0;
  std::vector<uint64_t> presented;
};

// A viewer whose asking the test sets; `on_ask` may change it as it is heard.
class Viewer : public PlaybackViewer {
 public:
  PlaybackAsk Ask() override {
    ++asks;
    if (on_ask) on_ask(*this);
    return ask;
  }
  void Ended() override { ++ended; }

  PlaybackAsk ask;
  std::function<void(Viewer&)> on_ask;
  int asks = 0;
  int ended = 0;
};

class PlaybackTest : public ::testing::Test {
 protected:
  Core& Show(PlaybackBackend& playback) {
    core_.emplace(playback, nullptr);
    InstallCore(*core_);
    core_->ShowMainForm();
    return *core_;
  }

  Window window;
  Viewer viewer;
  std::optional<Core> core_;
};

const std::vector<ScriptEvent> kRecording = {{0, Action::Recording, Key::Return},
                                             {1, Action::Down, Key::Left},
                                             {3, Action::Up, Key::Left},
                                             {4, Action::Tick, Key::Return}};

TEST_F(PlaybackTest, TheGamesClockRunsAtTheSpeedAskedForAndStandsStillInAPause) {
  PlaybackBackend playback(window, kRecording, viewer);
  Show(playback);
  for (const int speed : {1, 2, 4}) {
    viewer.ask.speed = speed;
    const uint32_t game = playback.Clock(), real = window.clock;
    playback.Sleep(100);
    EXPECT_EQ(playback.Clock() - game, 100u) << "at x" << speed;
    EXPECT_EQ(window.clock - real, 100u / static_cast<uint32_t>(speed)) << "at x" << speed;
  }
  // Paused for the next few askings (the window's clock going on meanwhile): the sleep
  // waits it out, and the game's clock skips it.
  viewer.ask = {1, true};
  const int resume_at = viewer.asks + 5;
  viewer.on_ask = [resume_at](Viewer& v) {
    if (v.asks >= resume_at) v.ask.paused = false;
  };
  const uint32_t game = playback.Clock(), real = window.clock;
  playback.Sleep(50);
  EXPECT_EQ(playback.Clock() - game, 50u);
  EXPECT_GT(window.clock - real, 50u) << "the pause took no time of the window's";
}

TEST_F(PlaybackTest, ItStopsOnTheFrameOfTheLastEventTheViewersKeysNeverReachingTheGame) {
  for (const bool closed : {false, true}) {
    std::vector<ScriptEvent> recording = kRecording;
    if (closed) recording.push_back({6, Action::Close, Key::Return});
    window.presented.clear();
    viewer.ended = 0;
    PlaybackBackend playback(window, recording, viewer);
    Core& core = Show(playback);
    bool right = false;
    EXPECT_THROW(
        {
          for (int i = 0; i < 20; ++i) {
            right = right || core.keys().QueryHeld(Key::Right);
            core.Pump();
          }
        },
        RunEnded);
    // The last event's iteration is 4, or 6 for the close: its frame is the one before.
    const uint64_t last = closed ? 5 : 4;
    ASSERT_FALSE(window.presented.empty());
    EXPECT_EQ(window.presented.back(), last) << (closed ? "closed" : "not closed");
    EXPECT_EQ(viewer.ended, 1);
    EXPECT_FALSE(right) << "the viewer's Right reached the game";
  }
}

}  // namespace
}  // namespace vorlimba
