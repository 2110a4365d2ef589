// A recording replayed through a backend: the recording's keys, ticks and close reach the game,
// the player's keys do not, and past its end the game goes on live.
#include "platform/replay/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"

namespace vorlimba {
namespace {

using Action = ScriptEvent::Action;

using Closed = RunEnded;  // the run ends as the window closes

// A player at a window: each pump delivers what the test queued for it (the first at load).
class PlayerWindow : public Backend {
 public:
  using Events = std::function<void(Keyboard&, Delivery&)>;

  uint32_t Clock() override { return clock; }
  void Sleep(uint32_t ms) override { clock += ms; }
  void Show(const Core&) override {}
  Delivery DeliverEvents(Keyboard& keys) override {
    Delivery delivered;
    if (!queued.empty()) {
      queued.front()(keys, delivered);
      queued.pop_front();
    }
    return delivered;
  }
  void Present(const Core&) override {}

  std::deque<Events> queued;
  uint32_t clock = 0;
};

PlayerWindow::Events Holds(PhysicalKey key) {
  return [key](Keyboard& keys, Delivery&) { keys.Physical(key, true); };
}

// The timer's ticks, counted by the core's handler.
int ticks = 0;
void CountTick() {
  ++ticks;
}

class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() { ticks = 0; }

  // A fresh platform core on `replay`, its window shown: the events of iteration 0 are in.
  Core& Show(ReplayBackend& replay) {
    core_.emplace(replay, CountTick);
    InstallCore(*core_);
    core_->ShowMainForm();
    return *core_;
  }

  // Shows the window, then runs up to `pumps` pumps.
  void RunPumps(ReplayBackend& replay, int pumps) {
    Core& core = Show(replay);
    for (int i = 0; i < pumps; ++i)
      core.Pump();
  }

  PlayerWindow window;
  std::optional<Core> core_;
};

TEST_F(ReplayTest, TheGameSeesTheRecordingAndNotThePlayer) {
  ReplayBackend replay(window, {{0, Action::Recording, Key::Return},
                                {0, Action::Down, Key::Left},
                                {2, Action::Up, Key::Left},
                                {2, Action::Tick, Key::Return},
                                {3, Action::Tap, Key::Space},
                                {4, Action::Tick, Key::Return}});
  // The player holds Right and Space all along, and the clock runs far past a second.
  for (int i = 0; i < 5; ++i) {
    window.queued.push_back([](Keyboard& keys, Delivery&) {
      keys.Physical(PhysicalKey::Right, true);
      keys.Physical(PhysicalKey::Space, true);
    });
  }
  Core& core = Show(replay);
  Keyboard& keys = core.keys();
  EXPECT_TRUE(keys.QueryHeld(Key::Left)) << "iteration 0's events arrive at load";
  EXPECT_FALSE(keys.QueryDown(Key::Right));
  window.clock += 5000;
  core.Pump();  // delivers iteration 1: nothing, and no tick whatever the clock says
  EXPECT_TRUE(keys.QueryHeld(Key::Left));
  EXPECT_EQ(ticks, 0);
  core.Pump();  // iteration 2
  EXPECT_FALSE(keys.QueryHeld(Key::Left));
  EXPECT_EQ(ticks, 1);
  core.Pump();  // iteration 3: the tap
  EXPECT_TRUE(keys.QueryDown(Key::Space));
  EXPECT_FALSE(keys.QueryDown(Key::Space));
  EXPECT_FALSE(keys.QueryDown(Key::Right));
  core.Pump();  // iteration 4: the recording's last line
  EXPECT_EQ(ticks, 2);
  // Past it, the player's keys count.
  window.queued.push_back(Holds(PhysicalKey::Right));
  core.Pump();
  EXPECT_TRUE(keys.QueryDown(Key::Right));
}

TEST_F(ReplayTest, TheCloseButtonEndsItAndSoDoesTheRecordingsClose) {
  {
    ReplayBackend replay(window,
                         {{0, Action::Recording, Key::Return}, {50, Action::Close, Key::Return}});
    window.queued = {[](Keyboard&, Delivery&) {}, [](Keyboard&, Delivery&) {},
                     [](Keyboard&, Delivery& d) { d.close = true; }};
    EXPECT_THROW(RunPumps(replay, 10), Closed);
    // The player's close came at the pump that ends iteration 1.
    EXPECT_EQ(core_->iteration(), 2u);
  }
  {
    window.queued.clear();
    ReplayBackend replay(window,
                         {{0, Action::Recording, Key::Return}, {3, Action::Close, Key::Return}});
    EXPECT_THROW(RunPumps(replay, 10), Closed);
    // The recording's close, at iteration 3, came at the pump that ends iteration 2.
    EXPECT_EQ(core_->iteration(), 3u);
  }
}

TEST_F(ReplayTest, PastItsLastLineThePlayerPlaysOnAndTheTimerRunsOnTheClock) {
  ReplayBackend replay(window, {{0, Action::Recording, Key::Return},
                                {1, Action::Down, Key::Space},
                                {3, Action::Tick, Key::Return}});
  window.queued = {Holds(PhysicalKey::Left), Holds(PhysicalKey::Left), Holds(PhysicalKey::Left),
                   Holds(PhysicalKey::Left), Holds(PhysicalKey::Right)};
  Core& core = Show(replay);
  Keyboard& keys = core.keys();
  for (int i = 0; i < 3; ++i) {  // the pumps of iterations 0..2 deliver the recording's 1..3
    window.clock += 400;
    core.Pump();
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(keys.QueryHeld(Key::Space)) << "what the recording held stays held";
  EXPECT_FALSE(keys.QueryDown(Key::Left)) << "the player's keys did not count";
  const uint32_t last_recorded_pump = window.clock;

  // The next pump is live: the player's Right counts, and the timer is due a whole second
  // after the recording's last pump, not on its old phase.
  window.clock += 400;
  core.Pump();
  EXPECT_TRUE(keys.QueryHeld(Key::Right));
  EXPECT_FALSE(keys.QueryHeld(Key::Left));
  EXPECT_TRUE(keys.QueryHeld(Key::Space));
  window.clock = last_recorded_pump + 999;
  core.Pump();
  EXPECT_EQ(ticks, 1);
  window.clock = last_recorded_pump + 1000;
  core.Pump();
  EXPECT_EQ(ticks, 2);
}

}  // namespace
}  // namespace vorlimba
