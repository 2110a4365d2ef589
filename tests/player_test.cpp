// The cannon: movement and momentum, firing, and its shots.
#include <gtest/gtest.h>

#include <vector>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "game_fixture.h"

namespace vorlimba {
namespace {

class PlayerTest : public testing::GameTest {
 protected:
  void SetUp() override {
    gs.PlayerX = 90;
    gs.PlayerY = 170;
    gs.PlayerShown = kTrue;
  }
  // Holds the given keys for `frames` frames of MovePlayer.
  void Move(bool left, bool right, int frames) {
    if (left) keys().Press(Key::Left);
    if (right) keys().Press(Key::Right);
    for (int i = 0; i < frames; ++i)
      MovePlayer();
    keys().Release(Key::Left);
    keys().Release(Key::Right);
  }
};

TEST_F(PlayerTest, MovementAndMomentum) {
  struct Case {
    int16_t x, drift;
    bool left, right;
    int frames;
    int16_t want_x, want_drift;
  };
  const std::vector<Case> cases = {
      {90, 0, true, false, 18, 0, -90},   // 18 steps reach the left edge
      {0, -20, true, false, 3, 0, -35},   // pressed against the edge, momentum still builds
      {90, 0, false, true, 16, 170, 70},  // right: 170, the momentum stops at 70
      {90, 0, false, true, 17, 171, 70},  // 175 is clamped to 171, not 170
      {171, 0, true, false, 34, 1, -90},  // 166, 161 ... 1
      {171, 0, true, false, 35, 0, -90},  // the next step, -4, is clamped to 0
      {50, 35, true, true, 5, 50, 35},    // both keys: no move, momentum kept
      {50, -90, true, true, 1, 50, -85},  // ... except at -90, which Right lifts to -85
      {50, 70, true, true, 1, 50, 70},    // at 70 Left gives 65, Right brings it back
  };
  for (const Case& c : cases) {
    gs.PlayerX = c.x;
    gs.Drift = c.drift;
    Move(c.left, c.right, c.frames);
    EXPECT_EQ(gs.PlayerX, c.want_x) << "from x " << c.x << " for " << c.frames << " frames";
    EXPECT_EQ(gs.Drift, c.want_drift) << "from x " << c.x << " for " << c.frames << " frames";
  }
}

TEST_F(PlayerTest, MomentumNeverDecays) {
  gs.Drift = -45;
  for (int i = 0; i < 20; ++i)
    MovePlayer();
  EXPECT_EQ(gs.Drift, -45);
}

TEST_F(PlayerTest, HeldSpaceFiresEveryFifthFrameFromTheCannonsOldPlace) {
  keys().Press(Key::Space);
  keys().Press(Key::Right);
  std::vector<int> firing_frames;
  std::vector<int> spawn_x;
  int in_flight = 0;
  for (int frame = 0; frame < 12; ++frame) {
    const int16_t x_before = gs.PlayerX;
    PlayerFire();
    MovePlayer();
    const int now_in_flight =
        (gs.PlayerShots[0].Active == kTrue) + (gs.PlayerShots[1].Active == kTrue);
    if (now_in_flight > in_flight) {
      firing_frames.push_back(frame);
      spawn_x.push_back(x_before + 5);  // fired before this frame's move
    }
    in_flight = now_in_flight;
  }
  EXPECT_EQ(firing_frames, (std::vector<int>{0, 5}));
  EXPECT_EQ(gs.PlayerShots[0].X, spawn_x[0]);
  EXPECT_EQ(gs.PlayerShots[1].X, spawn_x[1]);
  EXPECT_EQ(gs.PlayerShots[1].Y, 170);
  EXPECT_EQ(gs.PlayerShots[1].DY, -7);
  // Frame 10 found both slots busy: it spawned nothing, yet restarted the delay.
  EXPECT_EQ(gs.FireDelay, 3);
}

TEST_F(PlayerTest, ATappedSpaceDoesNotFireAndIsNotLookedAtDuringTheDelay) {
  keys().Tap(Key::Space);
  PlayerFire();
  EXPECT_EQ(gs.PlayerShots[0].Active, 0);
  EXPECT_EQ(gs.FireDelay, 0);
  gs.FireDelay = 2;
  keys().Tap(Key::Space);
  PlayerFire();
  EXPECT_EQ(gs.FireDelay, 1);
  // The tap's record is still there: the delay kept Space from being queried at all.
  EXPECT_TRUE(KeyDown(Key::Space));
}

TEST_F(PlayerTest, AShotRisesSevenAFrameAndLeavesAtTheTop) {
  SpawnPlayerShot(95, 170, 0, -7);
  std::vector<int> drawn_at;
  int moves = 0;
  while (gs.PlayerShots[0].Active == kTrue) {
    MovePlayerShots();
    ++moves;
    if (gs.PlayerShots[0].Active == kTrue) drawn_at.push_back(gs.PlayerShots[0].Y);
  }
  EXPECT_EQ(moves, 25);  // the 25th move takes it to -5
  EXPECT_EQ(drawn_at.front(), 163);
  EXPECT_EQ(drawn_at.back(), 2);
  EXPECT_EQ(gs.PlayerShots[0].X, 95);
}

TEST_F(PlayerTest, DrawingClearsTheFieldThenDrawsCannonAndShots) {
  BlitOr(0, 0, TitlePicture);
  SpawnPlayerShot(95, 100, 0, -7);
  DrawPlayer();
  DrawPlayerShots();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[0].dx, 90);
  EXPECT_EQ(draws()[0].dy, 170);
  EXPECT_EQ(draws()[0].w, PlayerSprite.w);
  EXPECT_EQ(draws()[1].sx, ShotSprite.x);
  EXPECT_EQ(draws()[1].dy, 100);
}

}  // namespace
}  // namespace vorlimba
