// Whole runs of the game's loop: the title, the stage cards, play, stage clears, the game-over
// card, the ending, and what a new game inherits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/loop.h"
#include "game/sprites.h"
#include "game/state.h"
#include "game/steps.h"
#include "game_fixture.h"

namespace vorlimba {
namespace {

using testing::Close;
using testing::Down;
using testing::Frame;
using testing::RunGame;
using testing::Up;

bool Drew(const Frame& frame, const Entry& entry) {
  return std::any_of(frame.draws.begin(), frame.draws.end(), [&](const DrawCall& d) {
    return d.source == entry.picture && d.sx == entry.x && d.sy == entry.y && d.w == entry.w;
  });
}

// First frame index at or after `from` that satisfies `pred`; frames.size() if none.
template <typename Pred>
size_t Find(const std::vector<Frame>& frames, size_t from, Pred pred) {
  for (size_t i = from; i < frames.size(); ++i) {
    if (pred(frames[i])) return i;
  }
  return frames.size();
}

TEST(Flow, TitleCardAndPlay) {
  // Return held from iteration 5 to 8.
  const auto frames = RunGame({Down(5, Key::Return), Up(8, Key::Return)}, 120);
  // Title iterations are held 16 ms apart and draw the title picture only.
  EXPECT_EQ(frames[0].t, 16u);
  EXPECT_EQ(frames[4].t - frames[3].t, 16u);
  EXPECT_TRUE(Drew(frames[4], TitlePicture));
  EXPECT_EQ(frames[4].state.InGame, 0);
  EXPECT_EQ(frames[5].state.InGame, kTrue);
  // The card shows STAGE 1 from the next iteration, game frames 50 ms apart.
  EXPECT_TRUE(Drew(frames[6], StageLabel));
  EXPECT_TRUE(Drew(frames[6], Digit1));
  EXPECT_EQ(frames[7].t - frames[6].t, 50u);
  EXPECT_FALSE(frames[6].sen_visible);
  // It stands for one to two seconds, and the frame that starts the stage still shows it
  // with the gauge at its old length.
  const size_t start = Find(frames, 6, [](const Frame& f) { return f.state.StageRunning != 0; });
  ASSERT_LT(start, frames.size());
  const uint32_t shown_ms = frames[start].t - frames[5].t;
  EXPECT_GT(shown_ms, 1000u);
  EXPECT_LE(shown_ms, 2050u);
  EXPECT_TRUE(Drew(frames[start], StageLabel));
  EXPECT_TRUE(frames[start].sen_visible);
  EXPECT_EQ(frames[start].state.Energy, 170);
  // The first play frame sets the gauge from the energy and shows the battle.
  const Frame& play = frames[start + 1];
  EXPECT_EQ(play.sen_x2, 178.0f);
  EXPECT_TRUE(Drew(play, PlayerSprite));
  EXPECT_TRUE(Drew(play, InvaderASprite));
  EXPECT_TRUE(Drew(play, ShieldSprite));
  EXPECT_FALSE(Drew(play, BossSprite));
}

TEST(Flow, ReturnTappedBetweenTitleFramesDoesNotStartAGame) {
  // The title's first query of each frame clears a tap's record before the second looks.
  const auto frames = RunGame({testing::Tap(3, Key::Return)}, 10);
  for (const Frame& f : frames)
    EXPECT_EQ(f.state.InGame, 0);
}

TEST(Flow, SameRunFromAClockNearTheWrap) {
  const std::vector<ScriptEvent> keys = {Down(2, Key::Return), Up(4, Key::Return),
                                         Down(60, Key::Space), Down(70, Key::Left)};
  const auto from_zero = RunGame(keys, 300);
  const auto near_wrap = RunGame(keys, 300, 4294967000u);
  ASSERT_EQ(from_zero.size(), near_wrap.size());
  for (size_t i = 0; i < from_zero.size(); ++i) {
    EXPECT_EQ(near_wrap[i].t - from_zero[i].t, 4294967000u) << i;
    ASSERT_EQ(memcmp(&near_wrap[i].state, &from_zero[i].state, sizeof(GameState)), 0) << i;
  }
}

TEST(Flow, CloseEndsTheRunAfterThatIterationsFrame) {
  EXPECT_EQ(RunGame({Close(7)}, 100).size(), 7u);
  EXPECT_TRUE(RunGame({Close(0)}, 100).empty());
}

// Step-level scenes: a prepared state run through one loop iteration's lists.
class SceneTest : public testing::GameTest {
 protected:
  void StartStage(int16_t stage) {
    TitleScreen();
    gs.InGame = kTrue;
    gs.Stage = stage;
    if (stage == 2) SetupStage2();
    if (stage == 3) SetupStage2(), SetupStage3();
    gs.StageRunning = kTrue;
    gs.Energy = 170;
  }
};

TEST_F(SceneTest, ClearingStageOneShowsTheStageTwoCardInTheSameIteration) {
  StartStage(1);
  for (Invader& a : gs.InvadersA)
    a.Alive = 0;
  for (Invader& b : gs.InvadersB)
    b.Alive = 0;
  gs.InvadersB[6] = {0, kTrue, 100, 60};
  gs.InvadersA[3].Exploding = kTrue;
  gs.PlayerShots[0] = {kTrue, 104, 67, 0, -7};  // rises to 60 and hits the last invader
  const uint32_t before = NowMs();
  RunStage1Play();
  EXPECT_EQ(gs.Stage, 2);
  EXPECT_EQ(gs.StageRunning, 0);
  EXPECT_EQ(gs.SecondTicks, 0);
  EXPECT_EQ(NowMs() - before, 100u);
  EXPECT_EQ(gs.InvadersA[3].Exploding, 0);  // explosions cut short
  EXPECT_EQ(gs.InvadersB[6].Exploding, 0);  // the last one shows no blast at all
  EXPECT_FALSE(core_.gauge().sen.visible);
  // The stage-2 block runs next in the same iteration.
  SetupStage2();
  ShowStageIntro();
  EXPECT_EQ(draws().back().sx, Digit2.x);
  EXPECT_EQ(gs.FireCooldown, 400);
  EXPECT_EQ(gs.ShotSlotLimit, 3);
}

TEST_F(SceneTest, FireLimitFallsAsTheFormationsThin) {
  struct Case {
    int16_t stage;
    int alive;
    int16_t limit;
  };
  for (const Case& c : {Case{1, 11, 2}, Case{1, 10, 1}, Case{2, 17, 3}, Case{2, 16, 2}}) {
    StartStage(c.stage);
    // Formation B whole, formation A thinned to leave `alive` in all.
    for (size_t i = static_cast<size_t>(c.alive - 7); i < 21; ++i)
      gs.InvadersA[i].Alive = 0;
    CheckStageProgress();
    EXPECT_EQ(gs.InvadersLeft, c.alive);
    EXPECT_EQ(gs.ShotSlotLimit, c.limit) << "stage " << c.stage << ", " << c.alive;
  }
}

TEST_F(SceneTest, EmptyGaugeRaisesTheHitSequenceAndKeepsItsLength) {
  StartStage(1);
  gs.Energy = 1;
  CheckStageProgress();
  EXPECT_EQ(core_.gauge().sen.x2, 9.0f);
  gs.Energy = 0;
  CheckStageProgress();
  EXPECT_EQ(core_.gauge().sen.x2, 9.0f);
  EXPECT_EQ(gs.PlayerHit, kTrue);
}

TEST_F(SceneTest, StageThreeHasTheBossNoShieldsAndIsNotClearedByKillingB) {
  StartStage(2);
  gs.Shields[3].Alive = kTrue;
  gs.ShotsA[4].Active = kTrue;
  for (Invader& a : gs.InvadersA)
    a.Alive = 0;
  SetupStage3();
  EXPECT_EQ(gs.BossAlive, kTrue);
  EXPECT_EQ(gs.BossLife, 35);
  EXPECT_EQ(gs.ShotSlotLimit, 19);
  EXPECT_EQ(gs.ShotsA[4].Active, 0);
  for (const ShieldBlock& block : gs.Shields)
    EXPECT_EQ(block.Alive, 0);
  gs.Stage = 3;
  gs.StageRunning = kTrue;
  for (Invader& b : gs.InvadersB)
    b.Alive = 0;
  RunStage3Play();
  EXPECT_EQ(gs.Stage, 3);
  EXPECT_EQ(gs.StageRunning, kTrue);
}

TEST_F(SceneTest, EndingFollowsTheBurstAndLastsUntilTheEnergyRunsOut) {
  StartStage(3);
  gs.BossAlive = 0;  // the fatal hit's frame: its flash counter stands at 1
  gs.BossFlash = 1;
  int frames = 0;
  // One loop iteration: the stage-3 list, then the ending list once it runs.
  auto iterate = [&] {
    RunStage3Play();
    if (gs.EndingOn == kTrue) RunEnding();
    ++frames;
  };
  while (gs.EndingOn != kTrue && frames < 100)
    iterate();
  EXPECT_EQ(frames, 15);
  EXPECT_TRUE(core_.playfield().texts().size() == 13u);
  EXPECT_FALSE(core_.gauge().sen.visible);
  // Over the credits the cannon moves twice a frame.
  keys().Press(Key::Left);
  const int16_t x = gs.PlayerX;
  iterate();
  EXPECT_EQ(gs.PlayerX, x - 10);
  keys().Release(Key::Left);
  // No key ends it; an empty gauge does, through the cannon's unseen explosion.
  for (int i = 0; i < 50; ++i)
    iterate();
  EXPECT_EQ(gs.GameOverOn, 0);
  gs.Energy = 0;
  while (gs.GameOverOn != kTrue && frames < 200)
    iterate();
  EXPECT_EQ(gs.GameOverOn, kTrue);
  EXPECT_EQ(gs.EndingOn, kTrue);  // cleared only by the title
}

TEST_F(SceneTest, GameOverCardStandsThenReturnsToTheTitle) {
  StartStage(2);
  gs.GameOverOn = kTrue;
  gs.SecondTicks = 1;
  ShowGameOver();
  EXPECT_EQ(draws().back().sx, GameOverCard.x);
  EXPECT_EQ(gs.Stage, 1);
  EXPECT_EQ(gs.InGame, kTrue);
  gs.SecondTicks = 2;
  ShowGameOver();
  EXPECT_EQ(gs.GameOverOn, 0);
  EXPECT_EQ(gs.InGame, 0);
  EXPECT_FALSE(core_.gauge().moto.visible);
}

TEST_F(SceneTest, EndingShowsThePictureAndThirteenCentredLines) {
  ClearPlayfield();
  ShowEnding();
  EXPECT_EQ(draws().front().sx, EndingPicture.x);
  const auto& texts = core_.playfield().texts();
  ASSERT_EQ(texts.size(), 13u);
  EXPECT_EQ(texts[1].text, "「Vorlimba」");
  EXPECT_EQ(texts[12].text, "END");
  for (const auto& t : texts)
    EXPECT_EQ(t.colour, kWhite);

  // On the picture, line after line from the top, each line's white ink centred and within
  // its own band, the last one still on the playfield; the dim picture has no white in it.
  const Image& image = core_.playfield().image();
  const float band = texts[1].y - texts[0].y;
  ASSERT_GT(band, 0.0f);
  EXPECT_EQ(texts[0].y, 0.0f);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].y, band * static_cast<float>(i)) << "line " << i + 1;
    const int top = static_cast<int>(texts[i].y);
    const int bottom = std::min(kPlayfieldSize, static_cast<int>(texts[i].y + band));
    int left = kPlayfieldSize;
    int right = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < kPlayfieldSize; ++x) {
        if (image.At(x, y) != kWhite) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (texts[i].text.empty()) {
      EXPECT_EQ(right, -1) << "line " << i + 1 << " is empty";
      continue;
    }
    ASSERT_GE(right, 0) << texts[i].text;
    // Centred: the margins differ by little more than the glyphs' own side bearings.
    EXPECT_LE(std::abs(left - (kPlayfieldSize - 1 - right)), 4) << texts[i].text;
  }
  EXPECT_LE(texts.back().y + band, static_cast<float>(kPlayfieldSize));
}

TEST_F(SceneTest, ANewGameStartsAsTheFirstOne) {
  // What a game lost in stage 3 leaves behind.
  gs.BossAlive = kTrue;
  gs.BossX = 50;
  gs.BossY = 20;
  gs.LaserOn = kTrue;
  gs.ShotsB[5] = {kTrue, 90, 168, 0, 4};
  gs.PlayerHit = kTrue;
  gs.ExplosionDelay = 2;
  gs.FireDelay = 3;
  gs.MarchDelayA = 5;
  gs.InvadersA[4].Exploding = kTrue;
  gs.BossFlash = 15;
  TitleScreen();
  const GameState after_title = gs;
  gs = GameState{};
  TitleScreen();
  EXPECT_EQ(memcmp(&after_title, &gs, sizeof(GameState)), 0);
}

TEST(Flow, ReturnHeldThroughTheGameOverCardStartsANewGameAtOnce) {
  // Return held from the start; the cannon stands still under the invaders' fire until the
  // gauge is empty.
  const auto frames = RunGame({Down(1, Key::Return)}, 6000);
  const size_t over = Find(frames, 0, [](const Frame& f) { return f.state.GameOverOn == kTrue; });
  ASSERT_LT(over, frames.size()) << "the game was never lost";
  const size_t title = Find(frames, over, [](const Frame& f) { return f.state.GameOverOn == 0; });
  ASSERT_LT(title + 1, frames.size());
  // The card stood for one to two seconds, then the first title frame started a new game.
  const uint32_t card_ms = frames[title].t - frames[over].t;
  EXPECT_GE(card_ms, 1000u);
  EXPECT_LE(card_ms, 2100u);
  EXPECT_TRUE(Drew(frames[title], GameOverCard));
  EXPECT_EQ(frames[title + 1].state.InGame, kTrue);
  EXPECT_TRUE(Drew(frames[title + 1], TitlePicture));
  EXPECT_TRUE(Drew(frames[title + 2], StageLabel));
}

}  // namespace
}  // namespace vorlimba
