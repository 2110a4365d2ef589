// The work of one game frame without showing it: a stage's step list, then composing the
// picture the window would show (the playfield with the gauge over it).
//
// Each benchmark first plays its stage for a while on a virtual platform, with Space held
// and the cannon sweeping, until the field is busy (invaders marching, shots of both sides
// in flight, or the boss and its laser), then keeps that state. Every timed iteration starts
// again from it, so every iteration times the same frame; BM_RestoreState times that reset
// alone, to be subtracted. Arg 1: the step list and the composed picture (a whole frame's
// work before presenting); arg 0: the step list alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "game/loop.h"
#include "game/state.h"
#include "game/steps.h"
#include "platform/core.h"
#include "platform/virtual/virtual_backend.h"

namespace {

using namespace vorlimba;

// A virtual platform, installed as the one the game's operations act on.
struct Platform {
  VirtualBackend backend{0, {}, 0};
  Core core{backend, Timer1_Timer};
  Platform() {
    gs = GameState{};
    InstallCore(core);
    Form_Load();
  }
};

// Starts stage `stage`'s play as the game reaches it: a game running, the stage's card over,
// energy full, gauge shown.
void BeginStage(Platform& p, int16_t stage) {
  gs.InGame = kTrue;
  gs.Stage = stage;
  gs.StageRunning = kTrue;
  gs.Energy = 170;
  p.core.gauge().sen.visible = true;
  p.core.gauge().moto.visible = true;
}

// Plays `frames` frames of a stage with Space held, the cannon sweeping 20 frames each way.
void Play(Platform& p, void (*step_list)(), int frames) {
  Keyboard& keys = p.core.keys();
  keys.Press(Key::Space);
  for (int f = 0; f < frames; ++f) {
    if (f % 40 == 0) {
      keys.Release(Key::Left);
      keys.Press(Key::Right);
    } else if (f % 40 == 20) {
      keys.Release(Key::Right);
      keys.Press(Key::Left);
    }
    step_list();
    gs.Energy = 170;  // keep the cannon alive through the warm-up
  }
}

int Count(const auto& records) {
  int n = 0;
  for (const auto& r : records) {
    if constexpr (requires { r.Active; }) {
      n += r.Active == kTrue;
    } else {
      n += r.Alive == kTrue;
    }
  }
  return n;
}

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "frame_bench: the warmed-up state is not busy: %s\n", what);
    std::exit(1);
  }
}

// Times the frame's step list and, with state.range(0) set, composing its picture. The
// playfield keeps a frame's draws as a list and turns them into pixels only when the picture
// is looked at, so the step list alone costs no pixel work.
void TimeFrame(benchmark::State& state, void (*step_list)()) {
  const GameState busy = gs;
  const bool compose = state.range(0) != 0;
  for (auto _ : state) {
    gs = busy;
    step_list();
    if (compose) benchmark::DoNotOptimize(TheCore().ComposedFrame().pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(compose ? "steps+compose" : "steps only");
}

void BM_Stage2Frame(benchmark::State& state) {
  Platform p;
  TitleScreen();
  SetupStage2();
  BeginStage(p, 2);
  Play(p, RunStage2Play, 120);
  Require(gs.Stage == 2 && gs.StageRunning == kTrue, "stage 2 is over");
  Require(Count(gs.InvadersA) + Count(gs.InvadersB) >= 20, "fewer than 20 invaders");
  Require(Count(gs.ShotsA) + Count(gs.ShotsB) >= 3, "fewer than 3 enemy shots");
  Require(Count(gs.Shields) >= 20, "fewer than 20 shield blocks");
  state.counters["invaders"] = Count(gs.InvadersA) + Count(gs.InvadersB);
  state.counters["shots"] = Count(gs.ShotsA) + Count(gs.ShotsB) + Count(gs.PlayerShots);
  state.counters["blocks"] = Count(gs.Shields);
  TimeFrame(state, RunStage2Play);
}
BENCHMARK(BM_Stage2Frame)->Arg(1)->Arg(0);

void BM_Stage3Frame(benchmark::State& state) {
  Platform p;
  TitleScreen();
  // Stage 3 is reached with formation A destroyed.
  for (Invader& invader : gs.InvadersA)
    invader.Alive = kFalse;
  SetupStage3();
  BeginStage(p, 3);
  // A while of play for formation B's fire, then on until the boss drops its laser.
  Play(p, RunStage3Play, 60);
  // The sweep ends at the right edge, beyond the boss's reach: back to the middle, then
  // stand still, not firing, for the boss to attack.
  Keyboard& keys = p.core.keys();
  keys.ReleaseAll();
  keys.Press(Key::Left);
  for (int f = 0; f < 20; ++f) {
    RunStage3Play();
    gs.Energy = 170;
  }
  keys.ReleaseAll();
  int frames = 80;
  for (; frames < 2000 && !(gs.LaserOn == kTrue && gs.BossAttacking == kTrue); ++frames) {
    RunStage3Play();
    gs.Energy = 170;
  }
  Require(gs.BossAlive == kTrue, "the boss is dead");
  Require(gs.LaserOn == kTrue, "no laser in 2000 frames");
  Require(Count(gs.InvadersB) >= 1, "formation B is gone");
  Require(Count(gs.ShotsB) >= 1, "no B shot in flight");
  state.counters["warmup_frames"] = frames;
  state.counters["invaders"] = Count(gs.InvadersB);
  state.counters["shots"] = Count(gs.ShotsB) + Count(gs.PlayerShots);
  TimeFrame(state, RunStage3Play);
}
BENCHMARK(BM_Stage3Frame)->Arg(1)->Arg(0);

void BM_RestoreState(benchmark::State& state) {
  Platform p;
  TitleScreen();
  SetupStage2();
  const GameState busy = gs;
  for (auto _ : state) {
    gs = busy;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RestoreState);

}  // namespace

BENCHMARK_MAIN();
