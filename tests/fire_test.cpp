// Enemy fire: the shared cooldown, the slot rule, and the shots' flight.
#include <gtest/gtest.h>

#include <vector>

#include "game/state.h"
#include "game/steps.h"
#include "game_fixture.h"

namespace vorlimba {
namespace {

class FireTest : public testing::GameTest {
 protected:
  void SetUp() override {
    int16_t x = 0;
    int16_t y = 30;
    LayoutInvadersA(x, y);
    x = 0;
    y = 20;
    LayoutInvadersB(x, y);
  }
};

TEST_F(FireTest, StageOneHoldsFireForSixteenFramesThenFiresIntoSlotTwo) {
  gs.FireCooldown = 50;
  gs.ShotSlotLimit = 2;
  for (int frame = 1; frame <= 16; ++frame) {
    InvadersAFire();
    for (const Shot& shot : gs.ShotsA)
      ASSERT_EQ(shot.Active, 0) << "frame " << frame;
  }
  EXPECT_EQ(gs.FireCooldown, 2);
  InvadersAFire();
  EXPECT_EQ(gs.FireCooldown, 0);
  EXPECT_EQ(gs.ShotsA[0].Active, 0);
  EXPECT_EQ(gs.ShotsA[1].Active, 0);
  ASSERT_EQ(gs.ShotsA[2].Active, kTrue);
  EXPECT_EQ(core_.rnd_count(), 1u);
  // The shot leaves from its invader: 5 right of its left edge, at its top, falling by 5.
  bool from_an_invader = false;
  for (size_t i = 0; i < 20; ++i) {
    const Invader& a = gs.InvadersA[i];
    from_an_invader |= gs.ShotsA[2].X == a.X + 5 && gs.ShotsA[2].Y == a.Y;
  }
  EXPECT_TRUE(from_an_invader);
  EXPECT_EQ(gs.ShotsA[2].DY, 5);
}

TEST_F(FireTest, ABusySlotRestartsTheSharedCooldownForBothFormations) {
  gs.FireCooldown = 0;
  gs.ShotSlotLimit = 3;
  gs.ShotsA[0].Active = kTrue;
  InvadersAFire();
  // Slot 0 busy: cooldown 20, and the remaining three iterations spend it.
  EXPECT_EQ(gs.FireCooldown, 17);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_EQ(gs.ShotsA[i].Active, 0);
  // B counts down only while above 1: iterations 0 and 1 bring 3 to 1, iteration 2 finds
  // its slot busy and restarts at 30, iteration 3 spends one of that.
  gs.FireCooldown = 3;
  gs.ShotsB[2].Active = kTrue;
  InvadersBFire();
  EXPECT_EQ(gs.FireCooldown, 29);
  EXPECT_EQ(gs.ShotsB[3].Active, 0);
}

TEST_F(FireTest, DeadPicksSpendNothingAndInvaderTwentyNeverFires) {
  // Only invader 20 lives: every pick finds a dead invader, and the cooldown stays.
  for (Invader& a : gs.InvadersA)
    a.Alive = 0;
  gs.InvadersA[20].Alive = kTrue;
  gs.FireCooldown = 0;
  gs.ShotSlotLimit = 19;
  for (int frame = 0; frame < 200; ++frame)
    InvadersAFire();
  for (const Shot& shot : gs.ShotsA)
    EXPECT_EQ(shot.Active, 0);
  EXPECT_EQ(gs.FireCooldown, 0);
  EXPECT_EQ(core_.rnd_count(), 200u * 20u);
}

TEST_F(FireTest, NegativeSlotLimitFiresNothingAndDrawsNoNumber) {
  gs.ShotSlotLimit = -1;
  InvadersAFire();
  InvadersBFire();
  EXPECT_EQ(core_.rnd_count(), 0u);
}

TEST_F(FireTest, BShotsTakeTheirSidewaysStepFromTheMomentum) {
  struct Case {
    int16_t drift, dx;
  };
  const std::vector<Case> cases = {{-90, -3}, {-85, -2}, {-60, -2}, {-55, -1}, {-30, -1}, {-25, 0},
                                   {25, 0},   {30, 1},   {55, 1},   {60, 2},   {70, 2}};
  for (const Case& c : cases) {
    for (Shot& shot : gs.ShotsB)
      shot = {};
    gs.FireCooldown = 0;
    gs.ShotSlotLimit = 0;
    gs.Drift = c.drift;
    InvadersBFire();
    ASSERT_EQ(gs.ShotsB[0].Active, kTrue) << c.drift;
    EXPECT_EQ(gs.ShotsB[0].DX, c.dx) << c.drift;
    EXPECT_EQ(gs.ShotsB[0].DY, 4);
  }
}

TEST_F(FireTest, ShotsFlyUntilBelowTheField) {
  gs.ShotsA[0] = {kTrue, 40, 175, 5, 5};  // its sideways step is never applied
  gs.ShotsB[0] = {kTrue, 178, 176, 2, 4};
  gs.ShotsB[1] = {kTrue, 40, 172, -3, 4};
  MoveShotsA();
  MoveShotsB();
  EXPECT_EQ(gs.ShotsA[0].Y, 180);  // at 180 still in flight
  EXPECT_EQ(gs.ShotsA[0].Active, kTrue);
  EXPECT_EQ(gs.ShotsB[0].X, 180);  // off the side, flying on unseen
  EXPECT_EQ(gs.ShotsB[0].Active, kTrue);
  MoveShotsA();
  MoveShotsB();
  EXPECT_EQ(gs.ShotsA[0].X, 40);
  EXPECT_EQ(gs.ShotsA[0].Active, 0);
  EXPECT_EQ(gs.ShotsB[0].Active, 0);
  EXPECT_EQ(gs.ShotsB[1].X, 34);
  EXPECT_EQ(gs.ShotsB[1].Active, kTrue);
  DrawShotsA();
  DrawShotsB();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].w, 5);
}

}  // namespace
}  // namespace vorlimba
