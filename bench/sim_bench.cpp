// Simulator speed: loop iterations per second on the virtual platform, for the title, stage-1
// play, stage-3 play and the whole game, with no output, with the trace written to /dev/null,
// and with a picture of every frame written to /dev/null.
//
// Each run starts a fresh game and only the scene under test is timed, in processor time: the
// frames that lead up to it (the title, the stage cards, two cleared stages for stage 3) run
// untimed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "game/state.h"
#include "pictures/png.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"
#include "sim/trace.h"

namespace {

using namespace vorlimba;

// The processor time of this thread, the file writes included: on a machine shared with other
// work it measures the simulator's own cost, where the wall clock would add the waits for a
// core.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
  ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_SCRIPT);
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

// The whole-game script from its first frame to its close: the title, three stages and the
// ending.
Scene WholeGameScene() {
  ScriptResult script = LoadScript(VORLIMBA_WHOLE_GAME_SCRIPT);
  if (!script.error.empty()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    std::exit(1);
  }
  return {std::move(script.events), 0, 0};
}

// What a run writes for every timed frame.
enum class Output { kNothing, kTrace, kPictures };

void RunScene(benchmark::State& state, const Scene& scene, Output output) {
  // A scene of no set length runs to its script's close.
  const uint64_t end = scene.timed == 0 ? 0 : scene.first_timed + scene.timed;
  double seconds = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    VirtualBackend backend(0, scene.events, end);
    sim::TraceFile file;
    PngWriter pictures;
    std::string error;
    if (output == Output::kTrace && !file.Open("/dev/null", error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    double start = 0;
    backend.set_observer([&](uint64_t iteration, const Core& core) {
      // The timed span starts where the iteration before the scene was presented.
      if (iteration + 1 == scene.first_timed) start = ThreadSeconds();
      if (iteration >= scene.first_timed) ++frames;
      if (output == Output::kTrace) file.Write(iteration, backend.Clock(), gs, core, error);
      if (output == Output::kPictures && iteration >= scene.first_timed) {
        pictures.Write("/dev/null", core.ComposedFrame(), error);
      }
    });
    if (scene.first_timed == 0) start = ThreadSeconds();
    sim::RunVirtual(backend);
    const double run = ThreadSeconds() - start;
    if (output == Output::kTrace) file.Close(error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(run);
    seconds += run;
  }
  if (seconds > 0) state.counters["iterations/s"] = static_cast<double>(frames) / seconds;
}

// The observer that times the scene costs one call a frame, next to nothing.
void BM_Title(benchmark::State& state) {
  RunScene(state, TitleScene(), Output::kNothing);
}
void BM_Stage1Play(benchmark::State& state) {
  RunScene(state, Stage1Scene(), Output::kNothing);
}
void BM_Stage3Play(benchmark::State& state) {
  RunScene(state, Stage3Scene(), Output::kNothing);
}
void BM_WholeGame(benchmark::State& state) {
  RunScene(state, WholeGameScene(), Output::kNothing);
}
void BM_TitleTraced(benchmark::State& state) {
  RunScene(state, TitleScene(), Output::kTrace);
}
void BM_Stage1PlayTraced(benchmark::State& state) {
  RunScene(state, Stage1Scene(), Output::kTrace);
}
void BM_Stage3PlayTraced(benchmark::State& state) {
  RunScene(state, Stage3Scene(), Output::kTrace);
}
void BM_WholeGameTraced(benchmark::State& state) {
  RunScene(state, WholeGameScene(), Output::kTrace);
}
// A picture of every timed frame, each opened, written and closed as /dev/null.
void BM_TitlePictures(benchmark::State& state) {
  RunScene(state, TitleScene(), Output::kPictures);
}
void BM_Stage1PlayPictures(benchmark::State& state) {
  RunScene(state, Stage1Scene(), Output::kPictures);
}
void BM_WholeGamePictures(benchmark::State& state) {
  RunScene(state, WholeGameScene(), Output::kPictures);
}

BENCHMARK(BM_Title)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage1Play)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage3Play)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage1PlayTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage3PlayTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGameTraced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitlePictures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage1PlayPictures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGamePictures)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
