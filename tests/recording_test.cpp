// A game recorded as it is played replays exactly in the simulator, even when the clock of the
// game that was recorded drifted as a real window's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/loop.h"
#include "game/state.h"
#include "game_fixture.h"
#include "platform/core.h"
#include "platform/queued_window.h"
#include "platform/recorder.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba::testing {
namespace {

// The virtual platform with a window's clock: every sleep takes up to `max_late_ms` longer
// than asked, as a real sleep does, so the one-second timer ticks at other iterations than it
// would on the virtual clock.
class LateSleeps : public Backend {
 public:
  LateSleeps(VirtualBackend& inner, uint32_t seed, uint32_t max_late_ms)
      : inner_(inner), random_(seed), late_(0, max_late_ms) {}
  uint32_t Clock() override { return inner_.Clock(); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms + late_(random_)); }
  void Show(const Core& core) override { inner_.Show(core); }
  Delivery DeliverEvents(Keyboard& keys) override { return inner_.DeliverEvents(keys); }
  void Present(const Core& core) override { inner_.Present(core); }

 private:
  VirtualBackend& inner_;
  std::mt19937 random_;
  std::uniform_int_distribution<uint32_t> late_;
};

// Runs `events` from process start with late sleeps and a recorder: the recording, and every
// frame the game presented.
std::string RecordGame(std::vector<ScriptEvent> events, uint64_t iterations, uint32_t seed,
                       std::vector<Frame>& frames) {
  VirtualBackend virtual_backend(0, std::move(events), iterations);
  LateSleeps backend(virtual_backend, seed, 9);
  virtual_backend.set_observer([&](uint64_t, const Core& core) {
    frames.push_back({backend.Clock(), gs, core.playfield().draws(), core.gauge().sen.visible,
                      core.gauge().sen.x2});
  });
  MemorySink sink;
  Recorder recorder(sink);
  RunModule(kGame, backend, {&recorder, nullptr});
  return RecordingOpening("test", 0) + sink.text();
}

void ExpectSameGame(const std::vector<Frame>& recorded, const std::vector<Frame>& replayed) {
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(std::memcmp(&replayed[i].state, &recorded[i].state, sizeof(GameState)), 0)
        << "the game states part at iteration " << i;
    ASSERT_TRUE(replayed[i].draws == recorded[i].draws) << "iteration " << i;
    ASSERT_EQ(replayed[i].sen_visible, recorded[i].sen_visible) << "iteration " << i;
    ASSERT_EQ(replayed[i].sen_x2, recorded[i].sen_x2) << "iteration " << i;
  }
}

TEST(Recording, TheWholeGameReplaysExactlyThoughItsClockDrifted) {
  const ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_KEYS);
  ASSERT_EQ(script.error, "");
  std::vector<Frame> recorded;
  const std::string recording = RecordGame(script.events, 0, 7, recorded);

  const ScriptResult parsed = ParseScript(recording, "whole-game recording");
  ASSERT_EQ(parsed.error, "");
  ASSERT_TRUE(IsRecording(parsed.events));
  EXPECT_EQ(parsed.events.back().action, ScriptEvent::Action::Close);
  ExpectSameGame(recorded, RunGame(parsed.events, 0));

  // The drift mattered: the script itself, with the simulator's own clock, plays another game.
  const std::vector<Frame> on_the_clock = RunGame(script.events, 0);
  bool differs = on_the_clock.size() != recorded.size();
  for (size_t i = 0; !differs && i < recorded.size(); ++i)
    differs = std::memcmp(&on_the_clock[i].state, &recorded[i].state, sizeof(GameState)) != 0;
  EXPECT_TRUE(differs);
}

TEST(Recording, TapsHoldsAndRepeatsReplayExactly) {
  // A game started, then random presses, releases, repeats and taps of every key for a few
  // minutes of play.
  std::mt19937 random(11);
  std::vector<ScriptEvent> events = {Down(1, Key::Return), Up(2, Key::Return)};
  const Key keys[] = {Key::Return, Key::Left, Key::Right, Key::Space};
  for (uint64_t i = 40; i < 4000; i += std::uniform_int_distribution<uint64_t>(0, 6)(random)) {
    const Key key = keys[std::uniform_int_distribution<int>(0, 3)(random)];
    const auto action = static_cast<ScriptEvent::Action>(
        std::uniform_int_distribution<int>(0, 2)(random));  // Down, Up or Tap
    events.push_back({i, action, key});
  }
  // Closed at the end, so the recording holds every tick up to its last frame.
  events.push_back(Close(4000));
  for (uint32_t seed : {1u, 2u}) {
    std::vector<Frame> recorded;
    const std::string recording = RecordGame(events, 0, seed, recorded);
    const ScriptResult parsed = ParseScript(recording, "recording");
    ASSERT_EQ(parsed.error, "");
    ExpectSameGame(recorded, RunGame(parsed.events, 0));
  }
}

}  // namespace
}  // namespace vorlimba::testing
