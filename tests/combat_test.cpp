// The collision pass, the explosions on their shared countdown, and the cannon's hit sequence.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "game_fixture.h"

namespace vorlimba {
namespace {

class CombatTest : public testing::GameTest {
 protected:
  void SetUp() override {
    gs.PlayerX = 90;
    gs.PlayerY = 170;
    gs.Energy = 170;
  }
};

// One mover against one target at an offset from the target's corner: hit or miss.
struct HitCase {
  std::string what;
  int dx, dy;  // the mover's position relative to the target's top-left corner
  bool hit;
};

void PrintTo(const HitCase& c, std::ostream* os) {
  *os << "a shot at (" << c.dx << ", " << c.dy << ") from the " << c.what << "'s corner "
      << (c.hit ? "hits" : "misses");
}

// A test name for an offset: "3" or "m3" (minus 3).
std::string Offset(int d) {
  return d < 0 ? std::string("m").append(std::to_string(-d)) : std::to_string(d);
}

class PlayerShotHits : public CombatTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PlayerShotHits, AgainstAnInvaderTheBossAndABlock) {
  const HitCase& c = GetParam();
  if (c.what == "invader") {
    gs.InvadersB[3] = {0, kTrue, 50, 40};
    gs.PlayerShots[1] = {kTrue, static_cast<int16_t>(50 + c.dx), static_cast<int16_t>(40 + c.dy), 0,
                         -7};
    CheckCollisions();
    EXPECT_EQ(gs.InvadersB[3].Alive == 0, c.hit);
    EXPECT_EQ(gs.InvadersB[3].Exploding == kTrue, c.hit);
  } else if (c.what == "boss") {
    gs.BossAlive = kTrue;
    gs.BossX = 30;
    gs.BossY = 10;
    gs.BossLife = 35;
    gs.PlayerShots[0] = {kTrue, static_cast<int16_t>(30 + c.dx), static_cast<int16_t>(10 + c.dy), 0,
                         -7};
    CheckCollisions();
    EXPECT_EQ(gs.BossLife == 34, c.hit);
    EXPECT_EQ(gs.BossFlash == 1, c.hit);
  } else {
    gs.Shields[20] = {kTrue, 65, 130};
    gs.PlayerShots[0] = {kTrue, static_cast<int16_t>(65 + c.dx), static_cast<int16_t>(130 + c.dy),
                         0, -7};
    CheckCollisions();
    EXPECT_EQ(gs.Shields[20].Alive == 0, c.hit);
  }
  EXPECT_EQ(gs.PlayerShots[0].Active == 0 && gs.PlayerShots[1].Active == 0, c.hit);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, PlayerShotHits,
                         ::testing::Values(
                             // An invader is 9 x 6; a shot 1 x 4.
                             HitCase{"invader", 0, 0, true}, HitCase{"invader", 8, 5, true},
                             HitCase{"invader", -1, 0, false}, HitCase{"invader", 9, 0, false},
                             HitCase{"invader", 4, -4, false}, HitCase{"invader", 4, -3, true},
                             HitCase{"invader", 4, 6, false},
                             // The boss is hit in columns 15..44 and rows 1..39 of its sprite only.
                             HitCase{"boss", 14, 20, false}, HitCase{"boss", 15, 20, true},
                             HitCase{"boss", 44, 20, true}, HitCase{"boss", 45, 20, false},
                             HitCase{"boss", 30, -3, false}, HitCase{"boss", 30, -2, true},
                             HitCase{"boss", 30, 39, true}, HitCase{"boss", 30, 40, false},
                             // A block is touched by a player shot through its top four rows only.
                             HitCase{"block", 0, 3, true}, HitCase{"block", 7, -3, true},
                             HitCase{"block", 8, 0, false}, HitCase{"block", 3, 4, false},
                             HitCase{"block", 3, -4, false}),
                         [](const auto& tested) {
                           return tested.param.what + "_dx" + Offset(tested.param.dx) + "_dy" +
                                  Offset(tested.param.dy);
                         });

struct CannonCase {
  std::string mover;  // "A", "B" or "laser"
  int dx, dy;         // the mover's position relative to the cannon's corner
  bool hit;
  int damage;
};

void PrintTo(const CannonCase& c, std::ostream* os) {
  *os << "a " << c.mover << " at (" << c.dx << ", " << c.dy << ") from the cannon's corner "
      << (c.hit ? "hits" : "misses");
}

class CannonHits : public CombatTest, public ::testing::WithParamInterface<CannonCase> {};

TEST_P(CannonHits, EachMoverCountsItsOwnRectangle) {
  const CannonCase& c = GetParam();
  const auto x = static_cast<int16_t>(90 + c.dx);
  const auto y = static_cast<int16_t>(170 + c.dy);
  if (c.mover == "A") gs.ShotsA[7] = {kTrue, x, y, 5, 5};
  if (c.mover == "B") gs.ShotsB[7] = {kTrue, x, y, 0, 4};
  if (c.mover == "laser") {
    gs.LaserOn = kTrue;
    gs.LaserX = x;
    gs.LaserY = y;
  }
  CheckCollisions();
  EXPECT_EQ(gs.PlayerHit == kTrue, c.hit);
  EXPECT_EQ(gs.Energy, 170 - (c.hit ? c.damage : 0));
  EXPECT_EQ(gs.ShotsA[7].Active == kTrue || gs.ShotsB[7].Active == kTrue || gs.LaserOn == kTrue,
            !c.hit);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, CannonHits,
    ::testing::Values(
        // Touching edges miss; one pixel closer hits.
        CannonCase{"A", 9, 0, false, 20}, CannonCase{"A", 8, 0, true, 20},
        CannonCase{"A", 0, -4, false, 20}, CannonCase{"A", 0, -3, true, 20},
        CannonCase{"A", -1, 0, false, 20},
        // A B shot is 5 wide against the cannon.
        CannonCase{"B", -4, 0, true, 40}, CannonCase{"B", -5, 0, false, 40},
        CannonCase{"B", 8, 5, true, 40},
        // Only the laser's top five rows burn; it is 12 wide.
        CannonCase{"laser", -11, 0, true, 80}, CannonCase{"laser", -12, 0, false, 80},
        CannonCase{"laser", 0, -4, true, 80}, CannonCase{"laser", 0, -5, false, 80},
        CannonCase{"laser", 8, 5, true, 80}),
    [](const auto& tested) {
      return tested.param.mover + "_dx" + Offset(tested.param.dx) + "_dy" + Offset(tested.param.dy);
    });

TEST_F(CombatTest, ABShotCountsOnlyItsLeftColumnAgainstBlocks) {
  gs.Shields[0] = {kTrue, 20, 130};
  gs.ShotsB[0] = {kTrue, 16, 131, 0, 4};  // columns 16..20 cover the block's first column
  gs.ShotsB[1] = {kTrue, 15, 140, 0, 4};  // passes just beside it
  CheckCollisions();
  EXPECT_EQ(gs.Shields[0].Alive, kTrue);
  gs.ShotsB[0].X = 20;
  CheckCollisions();
  EXPECT_EQ(gs.Shields[0].Alive, 0);
  EXPECT_EQ(gs.ShotsB[0].Active, 0);
  // An enemy shot reaches a block through all six of its rows.
  gs.Shields[1] = {kTrue, 60, 130};
  gs.ShotsA[0] = {kTrue, 63, 135, 5, 5};
  CheckCollisions();
  EXPECT_EQ(gs.Shields[1].Alive, 0);
}

TEST_F(CombatTest, ASpentShotGoesOnHittingWithinThePass) {
  // Two invaders overlapping the shot's place, then the doubled lower-left shield cell.
  gs.InvadersA[2] = {0, kTrue, 40, 50};
  gs.InvadersB[0] = {0, kTrue, 44, 52};
  gs.PlayerShots[0] = {kTrue, 45, 52, 0, -7};
  BuildShields();
  gs.PlayerShots[1] = {kTrue, 5, 136, 0, -7};
  CheckCollisions();
  EXPECT_EQ(gs.InvadersA[2].Alive, 0);
  EXPECT_EQ(gs.InvadersB[0].Alive, 0);
  EXPECT_EQ(gs.Shields[6].Alive, 0);  // the two blocks on one spot fall together
  EXPECT_EQ(gs.Shields[7].Alive, 0);
  EXPECT_EQ(gs.Shields[8].Alive, kTrue);
}

TEST_F(CombatTest, AnEnemyShotThatHitsTheCannonStillTakesOutBlocks) {
  gs.PlayerY = 130;
  gs.Shields[0] = {kTrue, 88, 130};
  gs.ShotsA[0] = {kTrue, 92, 131, 5, 5};
  gs.ShotsA[1] = {kTrue, 93, 131, 5, 5};
  CheckCollisions();
  EXPECT_EQ(gs.Energy, 170 - 40);  // two hits, two losses, one hit sequence
  EXPECT_EQ(gs.Shields[0].Alive, 0);
}

TEST_F(CombatTest, FreeSlotsHitNothing) {
  gs.Shields[0] = {kTrue, 90, 170};
  gs.InvadersA[0] = {0, kTrue, 90, 170};
  gs.PlayerShots[0] = {0, 91, 171, 0, -7};
  gs.ShotsA[0] = {0, 91, 171, 5, 5};
  gs.ShotsB[0] = {1, 91, 171, 0, 4};  // a flag that is neither -1 nor 0 is false
  gs.LaserOn = 0;
  gs.LaserX = 90;
  gs.LaserY = 170;
  CheckCollisions();
  EXPECT_EQ(gs.Shields[0].Alive, kTrue);
  EXPECT_EQ(gs.InvadersA[0].Alive, kTrue);
  EXPECT_EQ(gs.Energy, 170);
  EXPECT_EQ(gs.PlayerHit, 0);
}

TEST_F(CombatTest, TheBossTakesThirtyFiveHitsAndTwoInAFrameCostTwo) {
  gs.BossAlive = kTrue;
  gs.BossX = 50;
  gs.BossY = 0;
  gs.BossLife = 35;
  int hits = 0;
  while (gs.BossAlive == kTrue && hits < 100) {
    gs.PlayerShots[0] = {kTrue, 80, 20, 0, -7};
    CheckCollisions();
    ++hits;
  }
  EXPECT_EQ(hits, 35);
  EXPECT_EQ(gs.BossLife, 0);
  // Two shots in one frame: two life, one flash; the fatal first spares the second shot.
  gs.BossAlive = kTrue;
  gs.BossLife = 2;
  gs.BossFlash = 0;
  gs.PlayerShots[0] = {kTrue, 70, 20, 0, -7};
  gs.PlayerShots[1] = {kTrue, 75, 20, 0, -7};
  CheckCollisions();
  EXPECT_EQ(gs.BossLife, 0);
  EXPECT_EQ(gs.BossFlash, 1);
  gs.BossAlive = kTrue;
  gs.BossLife = 1;
  gs.PlayerShots[0] = {kTrue, 70, 20, 0, -7};
  gs.PlayerShots[1] = {kTrue, 75, 20, 0, -7};
  CheckCollisions();
  EXPECT_EQ(gs.BossAlive, 0);
  EXPECT_EQ(gs.PlayerShots[1].Active, kTrue);
}

TEST_F(CombatTest, OverlapTestsWrapAtSixteenBits) {
  // 32760 + 9 wraps to a negative edge, so a shot just right of the invader misses.
  gs.InvadersA[0] = {0, kTrue, 32760, 40};
  gs.PlayerShots[0] = {kTrue, 32765, 40, 0, -7};
  CheckCollisions();
  EXPECT_EQ(gs.InvadersA[0].Alive, kTrue);
}

// Which blasts a frame of AnimateExplosions drew, as "small" or "large" at an x.
std::vector<std::string> Blasts(const std::vector<DrawCall>& draws) {
  std::vector<std::string> out;
  for (const DrawCall& d : draws) {
    const bool large = d.sx == BlastLarge.x && d.sy == BlastLarge.y;
    out.push_back(std::string(large ? "L" : "S").append(std::to_string(d.dx)));
  }
  return out;
}

TEST_F(CombatTest, ExplosionsShareOneCountdown) {
  // A 3 and A 5 hit in the same frame, the countdown at 2.
  gs.InvadersA[3] = {kTrue, 0, 54, 30};
  gs.InvadersA[5] = {kTrue, 0, 90, 30};
  gs.ExplosionDelay = 2;
  std::vector<std::vector<std::string>> frames;
  for (int frame = 0; frame < 5; ++frame) {
    ClearPlayfield();
    AnimateExplosions();
    frames.push_back(Blasts(draws()));
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(frames[0], (V{"S54", "S90"}));
  EXPECT_EQ(frames[1], (V{"S54", "L54", "S90"}));
  EXPECT_EQ(frames[2], (V{"S90"}));
  EXPECT_EQ(frames[3], (V{"S90", "L90"}));
  EXPECT_TRUE(frames[4].empty());
  EXPECT_EQ(gs.ExplosionDelay, 2);
}

TEST_F(CombatTest, HitSequenceEndsTheGameOnlyWhenEnergyIsUsedUp) {
  struct Case {
    int16_t energy;
    bool lost;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}, Case{-30, true}}) {
    gs.PlayerHit = kTrue;
    gs.GameOverOn = 0;
    gs.SecondTicks = 7;
    gs.ExplosionDelay = 0;
    gs.Energy = c.energy;
    const uint32_t before = NowMs();
    ClearPlayfield();
    AnimateExplosions();
    EXPECT_EQ(gs.PlayerHit, 0);
    EXPECT_EQ(Blasts(draws()), (std::vector<std::string>{"S90", "L90"}));
    EXPECT_EQ(draws()[0].dy, 165);  // on top of the cannon
    EXPECT_EQ(gs.GameOverOn == kTrue, c.lost) << c.energy;
    EXPECT_EQ(gs.SecondTicks, c.lost ? 0 : 7);
    EXPECT_EQ(NowMs() - before, c.lost ? 100u : 0u);
  }
}

TEST_F(CombatTest, InvaderExplosionsAheadOfTheCannonCanEndItsSequenceAtOnce) {
  gs.InvadersA[0] = {kTrue, 0, 0, 30};
  gs.InvadersB[0] = {kTrue, 0, 0, 20};
  gs.ExplosionDelay = 2;
  gs.PlayerHit = kTrue;
  gs.Energy = -5;
  AnimateExplosions();
  EXPECT_EQ(gs.PlayerHit, 0);
  EXPECT_EQ(gs.GameOverOn, kTrue);
}

}  // namespace
}  // namespace vorlimba
