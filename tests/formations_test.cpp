// The formations' layout, march and sweep, and the shields.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/state.h"
#include "game/steps.h"
#include "game_fixture.h"

namespace vorlimba {
namespace {

using FormationTest = testing::GameTest;

void LayOut() {
  int16_t x = 0;
  int16_t y = 30;
  LayoutInvadersA(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{0}, int16_t{60}));
  x = 0;
  y = 20;
  LayoutInvadersB(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{0}, int16_t{30}));
}

TEST_F(FormationTest, LayoutPlacesSevenToARow) {
  LayOut();
  for (size_t i = 0; i < 21; ++i) {
    const int place = static_cast<int>(i);
    EXPECT_EQ(gs.InvadersA[i].X, 18 * (place % 7)) << i;
    EXPECT_EQ(gs.InvadersA[i].Y, 30 + 10 * (place / 7)) << i;
    EXPECT_EQ(gs.InvadersA[i].Alive, kTrue);
  }
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(gs.InvadersB[i].X, 18 * static_cast<int>(i));
    EXPECT_EQ(gs.InvadersB[i].Y, 20);
  }
}

// Entry 0's x at every step of formation A's march, and the step at which each descent came.
struct MarchPath {
  std::vector<int16_t> lead_x;
  std::vector<int> descents;
};

MarchPath MarchSteps(int steps) {
  MarchPath path;
  for (int step = 0; step < steps; ++step) {
    const int16_t y = gs.InvadersA[0].Y;
    for (int frame = 0; frame < 10; ++frame)
      MarchInvadersA();
    path.lead_x.push_back(gs.InvadersA[0].X);
    if (gs.InvadersA[0].Y != y) path.descents.push_back(step);
  }
  return path;
}

TEST_F(FormationTest, MarchTurnsAtSixtyAndFourByEntryZeroAlone) {
  LayOut();
  gs.MarchDirA = 1;
  // Entry 0 dead and the whole left column gone: the turns stay where they were.
  for (size_t i : {0u, 7u, 14u})
    gs.InvadersA[i].Alive = 0;
  const MarchPath path = MarchSteps(46);
  // 15 steps right to 60, down, 14 left to 4, down, 14 right to 60, down.
  EXPECT_EQ(path.lead_x[14], 60);
  EXPECT_EQ(path.lead_x[15], 60);
  EXPECT_EQ(path.lead_x[29], 4);
  EXPECT_EQ(path.lead_x[30], 4);
  EXPECT_EQ(path.lead_x[44], 60);
  EXPECT_EQ(path.descents, (std::vector<int>{15, 30, 45}));
  EXPECT_EQ(gs.InvadersA[0].Y, 30 + 12);
  // The dead move with the living, and the shape holds.
  EXPECT_EQ(gs.InvadersA[20].X - gs.InvadersA[0].X, 108);
  EXPECT_EQ(gs.InvadersA[20].Y - gs.InvadersA[0].Y, 20);
}

TEST_F(FormationTest, MarchWaitsTenFramesAStepAndFormationBMarchesAlike) {
  LayOut();
  gs.MarchDirB = 2;  // heading left from x = 0: the first step turns it, downwards
  std::vector<int> moves;
  for (int frame = 0; frame < 21; ++frame) {
    const Invader before = gs.InvadersB[3];
    MarchInvadersB();
    if (gs.InvadersB[3].X != before.X || gs.InvadersB[3].Y != before.Y) moves.push_back(frame);
  }
  EXPECT_EQ(moves, (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(gs.InvadersB[3].Y, 24);
  EXPECT_EQ(gs.InvadersB[3].X, 54 + 8);
  EXPECT_EQ(gs.MarchDirB, 1);
}

TEST_F(FormationTest, SweepSwingsBetweenSixAndFiftyOneWithoutDescending) {
  LayOut();
  gs.MarchDirB = 1;
  gs.InvadersB[0].Alive = 0;
  std::vector<int16_t> lead_x;
  for (int step = 0; step < 36; ++step) {
    for (int frame = 0; frame < 7; ++frame)
      SweepInvadersB();
    lead_x.push_back(gs.InvadersB[0].X);
  }
  EXPECT_EQ(lead_x[16], 51);  // 17 steps to 51
  EXPECT_EQ(lead_x[17], 51);  // the turning step moves nothing
  EXPECT_EQ(lead_x[32], 6);   // 15 steps back to 6
  EXPECT_EQ(lead_x[33], 6);
  EXPECT_EQ(lead_x[34], 9);
  EXPECT_EQ(gs.InvadersB[6].Y, 20);
}

TEST_F(FormationTest, SweepStartingLeftAtTheEdgeOnlyTurns) {
  LayOut();
  gs.MarchDirB = 2;
  SweepInvadersB();
  EXPECT_EQ(gs.InvadersB[0].X, 0);
  EXPECT_EQ(gs.MarchDirB, 1);
  EXPECT_EQ(gs.MarchDelayB, 6);
}

TEST_F(FormationTest, DrawingShowsOnlyTheLiving) {
  LayOut();
  gs.InvadersA[4].Alive = 0;
  gs.InvadersA[5].Exploding = kTrue;
  gs.InvadersA[5].Alive = 0;
  DrawInvadersA();
  DrawInvadersB();
  EXPECT_EQ(draws().size(), 19u + 7u);
}

TEST_F(FormationTest, ShieldsAreThreeTwoRowWallsWithADoubledLowerLeftCell) {
  BuildShields();
  std::set<std::pair<int, int>> cells;
  int standing = 0;
  for (size_t slot = 0; slot < 90; ++slot) {
    const ShieldBlock& block = gs.Shields[slot];
    const bool used = slot % 20 < 13 && slot < 53;
    EXPECT_EQ(block.Alive, used ? kTrue : 0) << slot;
    if (!used) continue;
    ++standing;
    cells.insert({block.X, block.Y});
    const int base = 5 + 60 * static_cast<int>(slot / 20);
    const int offset = static_cast<int>(slot % 20);
    EXPECT_EQ(block.Y, offset < 6 ? 130 : 136) << slot;
    EXPECT_EQ(block.X, base + 8 * (offset < 6 ? offset : (offset == 6 ? 0 : offset - 7))) << slot;
  }
  EXPECT_EQ(standing, 39);
  EXPECT_EQ(cells.size(), 36u);  // six and six blocks a shield are seen
  EXPECT_EQ(std::make_pair(gs.ShieldCursorX, gs.ShieldCursorY),
            std::make_pair(int16_t{173}, int16_t{136}));
  DrawShields();
  EXPECT_EQ(draws().size(), 39u);
}

}  // namespace
}  // namespace vorlimba
