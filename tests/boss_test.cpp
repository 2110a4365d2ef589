// The boss: its bounce, its attack decision, its laser and flash, and its death burst.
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

class BossTest : public testing::GameTest {
 protected:
  // The boss as stage 3 brings it in, with the cannon far from it: it never attacks.
  void SetUp() override {
    SetupStage3();
    gs.PlayerX = 150;
  }
};

TEST_F(BossTest, BouncesAndEachTurnCostsItsAxisAFrame) {
  std::vector<int16_t> xs, ys;
  for (int frame = 0; frame < 200; ++frame) {
    MoveBoss();
    xs.push_back(gs.BossX);
    ys.push_back(gs.BossY);
  }
  // X: 54 ... 118 in 17 frames, a turn at 118, then back down by 4.
  EXPECT_EQ(xs[16], 118);
  EXPECT_EQ(xs[17], 118);
  EXPECT_EQ(xs[18], 114);
  // ... down to -2, a turn, then up again.
  EXPECT_EQ(xs[47], -2);
  EXPECT_EQ(xs[48], -2);
  EXPECT_EQ(xs[49], 2);
  // Y: 1 ... 80, a turn at 80, then back towards 1.
  EXPECT_EQ(ys[79], 80);
  EXPECT_EQ(ys[80], 80);
  EXPECT_EQ(ys[81], 79);
  EXPECT_EQ(ys[159], 1);
  EXPECT_EQ(ys[160], 1);
  EXPECT_EQ(ys[161], 2);
  EXPECT_EQ(core_.rnd_count(), 200u);  // one roll a frame while roaming
}

// Which PlayerX and shot positions let an attack roll of 5 through.
struct AttackCase {
  int player_dx;  // PlayerX - BossX
  int shot_dx;    // a shot's X - BossX; 1000 for no shot in flight
  int16_t shot_active;
  bool attacks;
};

void PrintTo(const AttackCase& c, std::ostream* os) {
  *os << "cannon at " << c.player_dx << ", shot " << c.shot_active << " at " << c.shot_dx << ": "
      << (c.attacks ? "attacks" : "holds");
}

class BossAttack : public BossTest, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(BossAttack, NeedsTheCannonNearAndNoShotNear) {
  const AttackCase& c = GetParam();
  gs.BossX = 60;
  gs.PlayerX = static_cast<int16_t>(60 + c.player_dx);
  gs.PlayerShots[1] = {c.shot_active, static_cast<int16_t>(60 + c.shot_dx), 100, 0, -7};
  // Roll until the roll comes up 5, which happens about one frame in ten.
  int frames = 0;
  do {
    gs.BossX = 60;
    gs.BossY = 40;
    MoveBoss();
    ++frames;
  } while (gs.BossRoll != 5 && frames < 1000);
  ASSERT_EQ(gs.BossRoll, 5);
  EXPECT_EQ(gs.BossAttacking == kTrue, c.attacks);
  // The deciding frame itself moves nothing.
  EXPECT_EQ(gs.BossX == 60 && gs.BossY == 40, c.attacks);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, BossAttack,
    ::testing::Values(AttackCase{29, 1000, 0, true}, AttackCase{30, 1000, 0, false},
                      AttackCase{-29, 1000, 0, true}, AttackCase{-30, 1000, 0, false},
                      AttackCase{0, 15, kTrue, false}, AttackCase{0, -15, kTrue, false},
                      AttackCase{0, 16, kTrue, true},
                      AttackCase{0, 0, 0, true},    // a free slot never cancels
                      AttackCase{0, 0, 1, false}),  // not 0: in flight
    [](const auto& tested) {
      const AttackCase& c = tested.param;
      auto offset = [](int d) {
        return d < 0 ? std::string("m").append(std::to_string(-d)) : std::to_string(d);
      };
      const std::string shot = c.shot_dx == 1000
                                   ? "no_shot"
                                   : "shot" + offset(c.shot_active) + "_at_" + offset(c.shot_dx);
      return "cannon_at_" + offset(c.player_dx) + "_" + shot;
    });

TEST_F(BossTest, LaserFallsFromTheBossMiddleAndEndsTheAttackBelowTheField) {
  gs.BossY = 80;
  gs.BossAttacking = kTrue;
  std::vector<int> drawn;
  std::vector<int> sprites;
  for (int frame = 0; frame < 40 && gs.BossAttacking == kTrue; ++frame) {
    ClearPlayfield();
    StartLaser();
    MoveBoss();
    MoveLaser();
    DrawLaser();
    if (!draws().empty()) {
      drawn.push_back(draws()[0].dy);
      sprites.push_back(draws()[0].sx);
      EXPECT_EQ(draws()[0].dx, 75);
    }
  }
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 105);
  EXPECT_EQ(drawn.back(), 180);
  EXPECT_EQ(gs.BossAttacking, 0);
  EXPECT_EQ(gs.LaserOn, 0);
  EXPECT_EQ(gs.LaserY, 183);
  EXPECT_EQ(gs.BossX, 50);  // it held still throughout
  // The two sprites alternate frame by frame.
  EXPECT_EQ(sprites[0], LaserSpriteA.x);
  EXPECT_EQ(sprites[1], LaserSpriteB.x);
  EXPECT_EQ(sprites[2], LaserSpriteA.x);
}

TEST_F(BossTest, ALaserThatHitsIsRestartedAtOnceFromTheSamePlace) {
  gs.BossAttacking = kTrue;
  gs.PlayerX = 75;
  gs.Energy = 170;
  StartLaser();
  for (int frame = 0; frame < 60 && gs.PlayerHit != kTrue; ++frame) {
    MoveLaser();
    CheckCollisions();
  }
  EXPECT_EQ(gs.Energy, 90);
  EXPECT_EQ(gs.LaserOn, 0);
  EXPECT_EQ(gs.BossAttacking, kTrue);
  StartLaser();
  EXPECT_EQ(gs.LaserOn, kTrue);
  EXPECT_EQ(gs.LaserY, 22);
  // A dead boss starts none.
  gs.LaserOn = 0;
  gs.BossAlive = 0;
  StartLaser();
  EXPECT_EQ(gs.LaserOn, 0);
}

TEST_F(BossTest, AHitShowsOneFlashFrame) {
  gs.BossFlash = 1;
  DrawBoss();
  DrawBoss();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[0].sx, BossFlashSprite.x);
  EXPECT_EQ(draws()[1].sx, BossSprite.x);
  gs.BossAlive = 0;
  gs.BossFlash = 3;
  DrawBoss();
  EXPECT_EQ(draws().size(), 2u);
  EXPECT_EQ(gs.BossFlash, 3);
}

TEST_F(BossTest, DeathBurstLastsFourteenFramesThenStartsTheEnding) {
  gs.BossAlive = 0;
  gs.BossFlash = 1;  // left by the fatal hit
  gs.ExplosionDelay = 0;
  int frames = 0;
  uint64_t blasts = 0;
  while (gs.EndingOn != kTrue && frames < 100) {
    ClearPlayfield();
    gs.BossExploding = kTrue;  // raised every stage-3 frame after the death
    BossDeathBurst();
    ++frames;
    blasts += draws().size();
    for (const DrawCall& d : draws()) {
      EXPECT_GE(d.dx, gs.BossX);
      EXPECT_LE(d.dx, gs.BossX + 30);
      EXPECT_GE(d.dy, gs.BossY);
      EXPECT_LE(d.dy, gs.BossY + 30);
    }
  }
  EXPECT_EQ(frames, 15);  // 14 drawing frames, the 15th starts the ending
  EXPECT_EQ(gs.BossExploding, 0);
  EXPECT_EQ(core_.rnd_count(), 2 * blasts);
  EXPECT_EQ(blasts, 14u + 5u);  // a large blast every third frame: 0, 3, 6, 9, 12
  // Afterwards it draws nothing and only sets the ending again.
  gs.BossExploding = kTrue;
  gs.EndingOn = 0;
  ClearPlayfield();
  BossDeathBurst();
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(gs.EndingOn, kTrue);
}

}  // namespace
}  // namespace vorlimba
