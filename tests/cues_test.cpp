// The sound cues of play: which changes of the game's state between two passes sound, and
// that they are heard when a pass's frame is first shown, with the state the pass ends in.
#include "cues/cues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/state.h"
#include "game_fixture.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"

namespace vorlimba {
namespace {

// Joins the cue names with single spaces in the order ForEach visits them, so a failed comparison
// prints readable words. An empty set becomes "(none)", which makes an expected silence visible in
// the message too.
std::string Names(CueSet cues) {
  std::string names;
  cues.ForEach([&](Cue cue) {
    if (!names.empty()) names += ' ';
    names += CueName(cue);
  });
  return names.empty() ? "(none)" : names;
}

// A stage under way: the state both sides of a case start from.
GameState Playing(int16_t stage = 1) {
  // Value initialisation zeroes every field not set below: no shots in flight, no explosions, no
  // shield blocks, the boss not alive and both march countdowns at 0. A case therefore has to
  // switch on whatever it needs.
  GameState state{};
  state.InGame = kTrue;
  state.Stage = stage;
  state.StageRunning = kTrue;
  state.BossLife = 10;
  return state;
}

// One row of the table. Both functions edit their own fresh Playing() state, so `after` does not
// inherit what `before` set: a value meant to last through the pass must be set in both.
struct Case {
  const char* what;
  std::function<void(GameState&)> before;
  std::function<void(GameState&)> after;
  CueSet expected;
};

// Leaves the Playing() state as it is. Used as `after`, it means that whatever `before` switched
// on has gone by the end of the pass: a shield block set to kTrue before ends at 0 and sounds
// Shield.
void Nothing(GameState&) {}

TEST(Cues, EachRowAndItsConditions) {
  using C = Cue;
  const std::vector<Case> cases = {
      {"a pass that changes nothing", Nothing, Nothing, {}},
      // stage
      {"a game starts",
       [](GameState& s) { s = GameState{}; },
       [](GameState& s) { s.StageRunning = 0; },
       {C::Stage}},
      {"a game starts, the title's leftovers changing with it",
       [](GameState& s) {
         // Replaces the whole Playing() state by zeros, so InGame is off and Stage is 0 before the
         // pass. The other side still has InGame on and Stage 1.
         s = GameState{};
         s.BossAlive = kTrue;
       },
       [](GameState& s) {
         s.StageRunning = 0;
         // The boss vanishes and a shot appears across the same pass, yet just Stage is expected:
         // those rows need a game already on in the state before.
         s.PlayerShots[0].Active = kTrue;
       },
       {C::Stage}},
      {"the next stage's card",
       Nothing,
       [](GameState& s) {
         s.Stage = 2;
         s.StageRunning = 0;
       },
       {C::Stage}},
      {"a lost game takes the stage back to 1",
       [](GameState& s) { s.Stage = 3; },
       [](GameState& s) { s.StageRunning = 0; },
       {}},
      {"the stage rises on the title",
       [](GameState& s) { s.InGame = 0; },
       [](GameState& s) {
         // The stage rises from 1 to 2 here as in the next-stage case, but with InGame off on both
         // sides the rise is silent.
         s.InGame = 0;
         s.Stage = 2;
       },
       {}},
      {"a flag of 1 is not on: the game does not start",
       [](GameState& s) { s.InGame = 0; },
       [](GameState& s) { s.InGame = 1; },
       {}},
      // march
      {"formation A steps",
       [](GameState& s) { s.MarchDelayA = 0; },
       [](GameState& s) { s.MarchDelayA = 9; },
       {C::March}},
      {"formation A counts down",
       [](GameState& s) { s.MarchDelayA = 5; },
       [](GameState& s) { s.MarchDelayA = 4; },
       {}},
      {"formation B steps in stage 1: A keeps the beat",
       Nothing,
       [](GameState& s) { s.MarchDelayB = 9; },
       {}},
      {"formation B sweeps in stage 3",
       [](GameState& s) { s = Playing(3); },
       [](GameState& s) {
         // Both sides are rebuilt at stage 3, so the stage itself does not change. The countdown
         // of B rises from 0 to 6, which counts as a step here, while its rise from 0 to 9 in
         // stage 1 stays silent.
         s = Playing(3);
         s.MarchDelayB = 6;
       },
       {C::March}},
      {"both step at once: one march note",
       [](GameState& s) { s = Playing(3); },
       [](GameState& s) {
         s = Playing(3);
         s.MarchDelayA = 9;
         s.MarchDelayB = 6;
       },
       {C::March}},
      {"a stage's setup sets the countdown",
       [](GameState& s) { s.StageRunning = 0; },
       [](GameState& s) { s.MarchDelayA = 9; },
       {}},
      {"the stage's card comes up in the pass of a step",
       Nothing,
       [](GameState& s) {
         // The countdown rises from 0 to 9 as in a real step, but the stage no longer runs at the
         // end of the pass. With the setup case above, this pins down that March needs
         // StageRunning on at both ends.
         s.StageRunning = 0;
         s.MarchDelayA = 9;
       },
       {}},
      // shot
      {"the cannon fires",
       Nothing,
       [](GameState& s) { s.PlayerShots[1].Active = kTrue; },
       {C::Shot}},
      {"two shots in one pass",
       Nothing,
       [](GameState& s) { s.PlayerShots[0].Active = s.PlayerShots[1].Active = kTrue; },
       {C::Shot}},
      {"a shot in flight",
       [](GameState& s) { s.PlayerShots[0].Active = kTrue; },
       [](GameState& s) {
         // Set again because this state starts with no shots. The slot then holds kTrue on both
         // sides, and a new height alone is no new shot.
         s.PlayerShots[0].Active = kTrue;
         s.PlayerShots[0].Y = 90;
       },
       {}},
      {"a slot holding 1 goes in flight",
       [](GameState& s) { s.PlayerShots[0].Active = 1; },
       [](GameState& s) { s.PlayerShots[0].Active = kTrue; },
       {C::Shot}},
      {"the title fires nothing",
       [](GameState& s) { s.InGame = 0; },
       [](GameState& s) {
         s.InGame = 0;
         s.PlayerShots[0].Active = kTrue;
       },
       {}},
      // invader
      {"an invader of A is hit",
       Nothing,
       [](GameState& s) { s.InvadersA[20].Exploding = kTrue; },
       {C::Invader}},
      {"an invader of B is hit",
       Nothing,
       [](GameState& s) { s.InvadersB[0].Exploding = kTrue; },
       {C::Invader}},
      {"two invaders in one pass make one sound",
       Nothing,
       [](GameState& s) { s.InvadersA[3].Exploding = s.InvadersB[6].Exploding = kTrue; },
       {C::Invader}},
      {"an explosion showing on",
       [](GameState& s) { s.InvadersA[3].Exploding = kTrue; },
       [](GameState& s) {
         // Exploding is kTrue on both sides, so the hit is not counted twice, even though Alive is
         // written in the later state.
         s.InvadersA[3].Exploding = kTrue;
         s.InvadersA[3].Alive = 0;
       },
       {}},
      // shield
      {"a shield block is shot away",
       [](GameState& s) { s.Shields[89].Alive = kTrue; },
       Nothing,
       {C::Shield}},
      {"shields cleared at a stage's setup",
       [](GameState& s) { s.Shields[0].Alive = s.Shields[1].Alive = kTrue; },
       [](GameState& s) { s.StageRunning = 0; },
       {}},
      {"a block goes from -1 to 5, not to 0",
       [](GameState& s) { s.Shields[4].Alive = kTrue; },
       [](GameState& s) { s.Shields[4].Alive = 5; },
       {}},
      {"a block laid", Nothing, [](GameState& s) { s.Shields[4].Alive = kTrue; }, {}},
      // boss-hit and boss-down
      {"the boss is hit",
       [](GameState& s) { s.BossAlive = kTrue; },
       [](GameState& s) {
         // The boss has to be alive before the pass for the fall from 10 to 9 to count as a hit.
         s.BossAlive = kTrue;
         s.BossLife = 9;
       },
       {C::BossHit}},
      {"the last hit",
       [](GameState& s) {
         // The later state leaves BossAlive at 0, so this pass holds two changes: life falls from
         // 1 to 0 and the boss goes from alive to dead. Both cues are expected, the hit named
         // first.
         s.BossAlive = kTrue;
         s.BossLife = 1;
       },
       [](GameState& s) { s.BossLife = 0; },
       {C::BossHit, C::BossDown}},
      {"a dead boss's life set at a setup", Nothing, [](GameState& s) { s.BossLife = 0; }, {}},
      {"a boss born this pass, its life set",
       Nothing,
       [](GameState& s) {
         // Life falls from 10 to 3, but the boss was not alive before the pass, so the fall is a
         // setup value and not a hit.
         s.BossAlive = kTrue;
         s.BossLife = 3;
       },
       {}},
      {"the boss goes down", [](GameState& s) { s.BossAlive = kTrue; }, Nothing, {C::BossDown}},
      {"the title resets the boss",
       [](GameState& s) {
         s.InGame = 0;
         s.BossAlive = kTrue;
       },
       [](GameState& s) { s.InGame = 0; },
       {}},
      {"a lost game's return to the title resets the boss",
       [](GameState& s) {
         // Life falls from 5 to 0 and BossAlive clears, the same changes that sound in play. They
         // stay silent because InGame is off at the end of the pass, so a game on before it is not
         // enough.
         s.BossAlive = kTrue;
         s.BossLife = 5;
       },
       [](GameState& s) {
         s.InGame = 0;
         s.BossLife = 0;
       },
       {}},
      {"BossAlive -1 to 2 is no death",
       [](GameState& s) { s.BossAlive = kTrue; },
       [](GameState& s) { s.BossAlive = 2; },
       {}},
      // laser, hit
      {"the laser fires", Nothing, [](GameState& s) { s.LaserOn = kTrue; }, {C::Laser}},
      {"the laser stays on",
       [](GameState& s) { s.LaserOn = kTrue; },
       [](GameState& s) {
         s.LaserOn = kTrue;
         s.LaserY = 40;
       },
       {}},
      {"the cannon is hit", Nothing, [](GameState& s) { s.PlayerHit = kTrue; }, {C::Hit}},
      {"the cannon's hit clears", [](GameState& s) { s.PlayerHit = kTrue; }, Nothing, {}},
      // gameover and ending, which need no game on
      {"the game is lost", Nothing, [](GameState& s) { s.GameOverOn = kTrue; }, {C::GameOver}},
      {"the card comes up as the title returns",
       Nothing,
       [](GameState& s) {
         // The game-over row looks at its own flag and still sounds with InGame off at the end,
         // unlike the boss rows above.
         s.GameOverOn = kTrue;
         s.InGame = 0;
       },
       {C::GameOver}},
      {"the game is won", Nothing, [](GameState& s) { s.EndingOn = kTrue; }, {C::Ending}},
      {"the credits roll on",
       [](GameState& s) { s.EndingOn = kTrue; },
       [](GameState& s) { s.EndingOn = kTrue; },
       {}},
      // several rows in one pass, in their order
      {"a stage cleared by a shot that fells the last invader",
       [](GameState& s) { s.MarchDelayA = 3; },
       [](GameState& s) {
         // Four rows see a change, and three sound. The countdown rises from 3 to 9, but
         // StageRunning is now off, which silences March. Shot and Invader do not depend on it, so
         // the final shot and blast are still heard along with Stage.
         s.Stage = 2;
         s.StageRunning = 0;
         s.MarchDelayA = 9;
         s.InvadersA[0].Exploding = kTrue;
         s.PlayerShots[0].Active = kTrue;
       },
       {C::Stage, C::Shot, C::Invader}},
  };
  for (const Case& c : cases) {
    // Fresh states for each case keep one row's edits from reaching the next.
    GameState before = Playing();
    GameState after = Playing();
    c.before(before);
    c.after(after);
    EXPECT_EQ(Names(cues::PassCues(before, after)), Names(c.expected)) << c.what;
  }
}

TEST(Cues, TheFirstPassIsComparedWithTheZeroState) {
  // A process starts with every field 0: a first pass that finds a game on starts one.
  cues::CueTracker tracker;
  // The tracker keeps the state it was last given. Against zeros, InGame comes on and Stage goes
  // from 0 to 1; the second call gets an equal state and must give nothing, which shows that the
  // first was stored.
  EXPECT_EQ(Names(tracker.Next(Playing())), "stage");
  EXPECT_EQ(Names(tracker.Next(Playing())), "(none)");
}

using CueList = std::map<uint64_t, std::string>;

// The cues of every pass, heard as the frames are first shown.
CueList HeardCues(std::vector<ScriptEvent> events, uint64_t iterations) {
  // Passes without cues get no entry, so comparing two of these maps checks both which passes
  // sound and what they sound.
  CueList heard;
  uint64_t passes = 0;
  cues::CueObserver observer([&](uint64_t iteration, uint32_t, CueSet cues) {
    // The counter advances once per call, silent passes included, so a skipped, repeated or
    // reordered pass fails here even if it carries no cue.
    EXPECT_EQ(iteration, passes++) << "each pass is heard once, in order";
    if (!cues.empty()) heard[iteration] = Names(cues);
  });
  VirtualBackend backend(0, std::move(events), iterations);
  sim::RunVirtual(backend, &observer);
  return heard;
}

// The cues of every pass from the states the passes end in, as the trace records them.
CueList EndOfPassCues(std::vector<ScriptEvent> events, uint64_t iterations) {
  CueList cues;
  // Starts from zeros, as the tracker does, so that the first pass is judged alike on both paths.
  GameState before{};
  uint64_t i = 0;
  for (const testing::Frame& frame : testing::RunGame(std::move(events), iterations)) {
    if (const CueSet pass = cues::PassCues(before, frame.state); !pass.empty())
      cues[i] = Names(pass);
    // Runs after the comparison and for silent passes too; otherwise the next pass would be
    // compared with an older state. The index advances likewise, which keeps the keys equal to the
    // observer's iteration numbers.
    before = frame.state;
    ++i;
  }
  return cues;
}

std::vector<ScriptEvent> WholeGame() {
  const ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_KEYS);
  // A fatal assertion cannot be used in a function that returns a value, so a failed load is
  // reported here and the test goes on with the events it got.
  EXPECT_EQ(script.error, "");
  return script.events;
}

TEST(Cues, HeardAtTheFirstShowAsTheEndsOfThePassesTellThem) {
  // The whole game, from its start to the credits, and a game left alone until it is lost,
  // the card standing and the title back: the passes with an early present, those whose
  // frame waits for the pump, and the title's.
  const std::vector<ScriptEvent> lost = {testing::Down(1, Key::Return),
                                         testing::Up(2, Key::Return)};
  for (const auto& [what, events, iterations] :
       {std::tuple{"whole game", WholeGame(), uint64_t{1300}},
        std::tuple{"lost game", lost, uint64_t{2300}}}) {
    // Both helpers take the events by value, so each run gets its own copy of the same script.
    const CueList heard = HeardCues(events, iterations);
    EXPECT_EQ(heard, EndOfPassCues(events, iterations)) << what;
    // Each run sounds what it plays.
    std::map<std::string, int> counts;
    // The key is the whole text of a pass, so "shot invader" counts apart from "shot" and from
    // "invader".
    for (const auto& [iteration, names] : heard)
      ++counts[names];
    // Two empty maps would also compare equal above. Requiring at least four different texts makes
    // sure that the run really played something.
    EXPECT_GT(counts.size(), 3u) << what;
  }
}

}  // namespace
}  // namespace vorlimba
