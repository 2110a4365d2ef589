// The core tells the program's observer of each pass once, when the pass's frame is first
// shown: at its early present where it has one, else at its pump, after the timer's tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba {
namespace {

struct Shows : PassObserver {
  void FrameShown(uint64_t iteration, uint32_t now) override {
    seen.emplace_back(iteration, now);
    ticks_then.push_back(ticks);
  }
  std::vector<std::pair<uint64_t, uint32_t>> seen;
  std::vector<int> ticks_then;
  int ticks = 0;
};

Shows* the_shows = nullptr;
void CountTick() {
  ++the_shows->ticks;
}

TEST(PassObserver, ToldOncePerPassAtItsFirstShow) {
  Shows shows;
  the_shows = &shows;
  VirtualBackend backend(5000, {}, 0);
  Core core(backend, CountTick);
  core.set_pass_observer(&shows);
  InstallCore(core);
  core.ShowMainForm();
  EXPECT_TRUE(shows.seen.empty()) << "the window's first show belongs to no pass";

  // A game's pass: shown early, then the pacing sleep and the pump.
  core.PresentEarly();
  core.PresentEarly();
  backend.Sleep(50);
  core.Pump();
  // A pass shown only by its pump, which the timer's tick (due at 6000) comes before.
  backend.Sleep(1000);
  core.Pump();
  // And a title pass, paced by the pump itself.
  core.Pump();
  const std::vector<std::pair<uint64_t, uint32_t>> expected = {{0, 5000}, {1, 6050}, {2, 6066}};
  EXPECT_EQ(shows.seen, expected);
  EXPECT_EQ(shows.ticks_then, (std::vector<int>{0, 1, 1}));
}

}  // namespace
}  // namespace vorlimba
