// Simulator speed: loop iterations per second on the virtual platform, for the title, stage-1
// play and stage-3 play, with no output and with the trace written to /dev/null.
//
// Each run starts a fresh game and only the scene under test is timed: the frames that lead
// up to it (the title, the stage cards, two cleared stages for stage 3) run untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"
#include "sim/script.h"
#include "sim/trace.h"

namespace {

using namespace vorlimba;
using Clock = std::chrono::steady_clock;

struct Scene {
  std::vector<ScriptEvent> events;
  uint64_t first_timed;  // the first iteration of the scene
  uint64_t timed;        // how many of its iterations are timed
};

void Sweep(std::vector<ScriptEvent>& events, uint64_t from, uint64_t to) {
  // Space held while the cannon sweeps back and forth, 36 frames each way.
  events.push_back({from, ScriptEvent::Action::Down, Key::Space});
  Key key = Key::Right;
  for (uint64_t i = from; i < to; i += 36) {
    events.push_back({i, ScriptEvent::Action::Down, key});
    events.push_back({i + 36, ScriptEvent::Action::Up, key});
    key = key == Key::Right ? Key::Left : Key::Right;
  }
}

Scene TitleScene() {
  return {{}, 0, 5000};
}

Scene Stage1Scene() {
  // Return held at load starts a game; its card stands until iteration 41.
  Scene s{{{0, ScriptEvent::Action::Down, Key::Return}, {1, ScriptEvent::Action::Up, Key::Return}},
          42,
          1000};
  Sweep(s.events, 42, 42 + 1000);
  return s;
}

// Where the whole-game script's header says stage 3's play begins.
uint64_t Stage3Start(const char* path) {
  std::ifstream script(path);
  const std::string marker = ": stage 3 play starts";
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("# iteration", 0) == 0 && line.find(marker) != std::string::npos) {
      return std::stoull(line.substr(std::string("# iteration").size()));
    }
  }
  std::fprintf(stderr, "%s: no stage 3 milestone in its header\n", path);
  std::exit(1);
}

Scene Stage3Scene() {
  sim::ScriptResult script = sim::LoadScript(VORLIMBA_WHOLE_GAME_SCRIPT);
  if (!script.error.empty()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    std::exit(1);
  }
  // The whole game's play up to stage 3; from there the cannon sweeps under the boss, whose
  // laser ends its game some 150 frames later at the soonest.
  const uint64_t start = Stage3Start(VORLIMBA_WHOLE_GAME_SCRIPT);
  std::erase_if(script.events, [&](const ScriptEvent& e) { return e.iteration >= start; });
  Scene s{std::move(script.events), start, 140};
  for (uint64_t i = start; i < start + 140; i += 20) {
    const Key key = (i / 20) % 2 ? Key::Left : Key::Right;
    s.events.push_back({i, ScriptEvent::Action::Down, key});
    s.events.push_back({i + 20, ScriptEvent::Action::Up, key});
  }
  return s;
}

void RunScene(benchmark::State& state, const Scene& scene, bool trace) {
  const uint64_t end = scene.first_timed + scene.timed;
  double seconds = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    VirtualBackend backend(0, scene.events, end);
    sim::TraceFile file;
    std::string error;
    if (trace && !file.Open("/dev/null", error)) state.SkipWithError(error.c_str());
    Clock::time_point start{};
    backend.set_observer([&](uint64_t iteration, const Core& core) {
      // The timed span starts where the iteration before the scene was presented.
      if (iteration + 1 == scene.first_timed) start = Clock::now();
      if (trace) file.Write(iteration, backend.Clock(), gs, core, error);
    });
    if (scene.first_timed == 0) start = Clock::now();
    sim::RunVirtual(backend);
    const double run = std::chrono::duration<double>(Clock::now() - start).count();
    if (trace) file.Close(error);
    state.SetIterationTime(run);
    seconds += run;
    frames += scene.timed;
  }
  state.counters["iterations/s"] = static_cast<double>(frames) / seconds;
}

// The observer that times the scene costs one call a frame, next to nothing.
void BM_Title(benchmark::State& state) {
  RunScene(state, TitleScene(), false);
}
void BM_Stage1Play(benchmark::State& state) {
  RunScene(state, Stage1Scene(), false);
}
void BM_Stage3Play(benchmark::State& state) {
  RunScene(state, Stage3Scene(), false);
}
void BM_TitleTraced(benchmark::State& state) {
  RunScene(state, TitleScene(), true);
}
void BM_Stage1PlayTraced(benchmark::State& state) {
  RunScene(state, Stage1Scene(), true);
}
void BM_Stage3PlayTraced(benchmark::State& state) {
  RunScene(state, Stage3Scene(), true);
}

BENCHMARK(BM_Title)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage1Play)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage3Play)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage1PlayTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage3PlayTraced)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
