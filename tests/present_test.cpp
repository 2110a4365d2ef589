// When and how the window shows a frame: a game frame as soon as its steps are done, before its
// pacing sleep, except a frame of the game-over card, which is drawn after that sleep; and a
// frame drawn exactly as the one on screen is recognised without looking at its pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "game/loop.h"
#include "game/sprites.h"
#include "game/state.h"
#include "platform/core.h"
#include "platform/playfield.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"

namespace vorlimba {
namespace {

// A game started and left alone: the cannon stands until the gauge runs out, the game-over
// card stands, and the title returns (iteration 2221).
std::vector<ScriptEvent> LostGame() {
  return {{1, ScriptEvent::Action::Down, Key::Return}, {2, ScriptEvent::Action::Up, Key::Return}};
}
constexpr uint64_t kLostGameIterations = 2300;

std::vector<ScriptEvent> WholeGame() {
  const ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_KEYS);
  EXPECT_EQ(script.error, "");
  return script.events;
}

// A frame as a backend was handed it.
struct Shown {
  uint32_t t;
  FrameCalls calls;
  Gauge gauge;
};

// The virtual platform, noting the early presents the game makes besides the pump's.
class EarlyPresents : public VirtualBackend {
 public:
  using VirtualBackend::VirtualBackend;

  void PresentEarly(const Core& core) override {
    early.push_back({Clock(), core.playfield().calls(), core.gauge()});
  }

  std::vector<Shown> early;
};

bool ShowsGameOverCard(const FrameCalls& calls) {
  const Entry& card = GameOverCard;
  const DrawCall only{card.picture, 65, 70, card.w, card.h, card.x, card.y};
  return calls.texts.empty() && calls.draws == std::vector<DrawCall>{only};
}

TEST(Present, GameFramesAtOnceButTheGameOverCardOnlyAfterItsSleep) {
  EarlyPresents backend(0, LostGame(), kLostGameIterations);
  struct Pass {
    Shown pumped;
    std::optional<Shown> early;
  };
  std::vector<Pass> passes;
  bool in_game = false;
  backend.set_observer([&](uint64_t, const Core& core) {
    Pass pass{{backend.Clock(), core.playfield().calls(), core.gauge()}, std::nullopt};
    ASSERT_LE(backend.early.size(), 1u) << "more than one early present in pass " << passes.size();
    if (!backend.early.empty()) pass.early = backend.early.front();
    backend.early.clear();
    // Only the game's passes count; the title runs unpaced and has no sleep to come before.
    if (in_game) passes.push_back(pass);
    in_game = gs.InGame != 0;
  });
  sim::RunVirtual(backend);

  int card_passes = 0;
  for (size_t i = 0; i < passes.size(); ++i) {
    const Pass& pass = passes[i];
    if (ShowsGameOverCard(pass.pumped.calls)) {
      // The card is drawn after the sleep, over a frame of the stage card: that frame must
      // not reach the screen.
      EXPECT_FALSE(pass.early) << "game pass " << i << " showed a frame before its card";
      ++card_passes;
      continue;
    }
    ASSERT_TRUE(pass.early) << "game pass " << i << " was shown only by the pump";
    // Shown before the frame's 50 ms of pacing, and nothing drawn after it.
    EXPECT_LE(pass.early->t + 50, pass.pumped.t) << "game pass " << i;
    EXPECT_EQ(pass.early->calls, pass.pumped.calls) << "game pass " << i;
    EXPECT_EQ(pass.early->gauge, pass.pumped.gauge) << "game pass " << i;
  }
  // The card stands one to two seconds, and the title follows.
  EXPECT_GE(card_passes, 20);
  EXPECT_LE(card_passes, 40);
  EXPECT_FALSE(in_game) << "the run ended before the title returned";
}

// Over every scene of the game, a frame the shown-frame record calls the same as the one on
// screen has the same picture, and the title's frames are recognised as unchanged.
void CheckSameFramesHaveSamePictures(std::vector<ScriptEvent> events, uint64_t iterations) {
  VirtualBackend backend(0, std::move(events), iterations);
  ShownFrame shown;
  Image on_screen;
  int same = 0;
  int changed = 0;
  backend.set_observer([&](uint64_t i, const Core& core) {
    if (shown.Same(core.playfield(), core.gauge())) {
      ++same;
      ASSERT_EQ(core.ComposedFrame().pixels, on_screen.pixels) << "iteration " << i;
      return;
    }
    ++changed;
    on_screen = core.ComposedFrame();
    shown.Record(core.playfield(), core.gauge());
  });
  sim::RunVirtual(backend);
  EXPECT_GT(same, 50);  // at least the title, which shows one picture until Return
  EXPECT_GT(changed, 200);
}

TEST(Present, FramesCalledUnchangedHaveUnchangedPictures) {
  CheckSameFramesHaveSamePictures(WholeGame(), 0);
  CheckSameFramesHaveSamePictures(LostGame(), kLostGameIterations);
}

}  // namespace
}  // namespace vorlimba
