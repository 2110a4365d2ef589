// Clips and links, measured on a look-ahead bot's busy won game (tests/fixtures/busy-game.keys):
// how large a clip of the last 20 s of its stage-3 fight is at each factor, and how long it
// takes to make; what the window's keeping of frames for F9 costs a frame, and the memory the
// fight's 20 s take kept; and how long the game's link is (and the longer won game's,
// tests/fixtures/long-busy-game.keys), and how long it takes to make and to read.
//
// The clip's pictures are made untimed, by the simulator's run; only the encoder is timed.
// The counters: `bytes` of the clip, `seconds` of play in it; `kept_bytes` of the pictures kept
// for F9; `characters` of the link after
// "#run=", `key_changes` and `iterations` of the game.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/state.h"
#include "pictures/gif.h"
#include "platform/script/link.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "platform/window/clip.h"
#include "sim/link_output.h"
#include "sim/run.h"

namespace {

using namespace vorlimba;

std::vector<ScriptEvent> BusyGame(const char* path = VORLIMBA_BUSY_GAME_SCRIPT) {
  ScriptResult script = LoadScript(path);
  if (!script.error.empty()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    std::exit(1);
  }
  return std::move(script.events);
}

struct Shown {
  Image picture;
  uint64_t at_ms;
};

// The pictures of the 400 passes (20 s) before the boss dies, each with the time it is shown.
const std::vector<Shown>& FightPictures() {
  static const std::vector<Shown> pictures = [] {
    std::vector<Shown> all;
    VirtualBackend backend(0, BusyGame(), 0);
    uint64_t elapsed = 0;
    uint32_t clock = 0;
    bool boss_was_alive = false;
    size_t boss_died = 0;
    backend.set_observer([&](uint64_t, const Core& core) {
      elapsed += static_cast<uint32_t>(backend.Clock() - clock);
      clock = backend.Clock();
      all.push_back({core.ComposedFrame(), elapsed});
      if (boss_was_alive && gs.BossAlive == 0 && boss_died == 0) boss_died = all.size();
      boss_was_alive = gs.Stage == 3 && gs.BossAlive == -1;
    });
    sim::RunVirtual(backend);
    if (boss_died < 400) {
      std::fprintf(stderr, "the busy game's boss does not die after 400 passes of stage 3\n");
      std::exit(1);
    }
    return std::vector<Shown>(all.begin() + static_cast<std::ptrdiff_t>(boss_died - 400),
                              all.begin() + static_cast<std::ptrdiff_t>(boss_died));
  }();
  return pictures;
}

void BM_StageThreeClip(benchmark::State& state) {
  const std::vector<Shown>& shown = FightPictures();
  const int scale = static_cast<int>(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    GifClip clip(180, 180, scale);
    std::string error;
    for (const Shown& s : shown) {
      if (!clip.Show(s.picture, s.at_ms, error)) state.SkipWithError(error.c_str());
    }
    const uint64_t end = 2 * shown.back().at_ms - shown[shown.size() - 2].at_ms;
    if (!clip.End(end, error)) state.SkipWithError(error.c_str());
    const std::vector<uint8_t> file = clip.Finish();
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["seconds"] =
      static_cast<double>(2 * shown.back().at_ms - shown[shown.size() - 2].at_ms -
                          shown.front().at_ms) /
      1000.0;
}
BENCHMARK(BM_StageThreeClip)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The window's keeping of each frame shown for a clip: one frame packed and kept (the time is
// a frame's), and what the fight's 400 frames take.
void BM_KeepForClip(benchmark::State& state) {
  const std::vector<Shown>& shown = FightPictures();
  std::vector<Image> pictures;
  for (const Shown& s : shown)
    pictures.push_back(s.picture);
  ClipFrames frames;
  size_t k = 0;
  for (auto _ : state) {
    frames.Shown(k, static_cast<uint32_t>(k * 50), pictures[k % pictures.size()].View(), false);
    ++k;
  }
  ClipFrames fight;
  for (size_t i = 0; i < pictures.size(); ++i)
    fight.Shown(i, static_cast<uint32_t>(i * 50), pictures[i].View(), false);
  state.counters["kept_bytes"] = static_cast<double>(fight.bytes());
}
BENCHMARK(BM_KeepForClip)->Unit(benchmark::kMicrosecond);

// The game's recording, as the simulator's --link makes it: what each pump delivered. `longer`:
// the same bot's longer won game (tests/fixtures/long-busy-game.keys).
std::vector<ScriptEvent> Recording(const char* path) {
  sim::RunRecording run;
  VirtualBackend backend(0, BusyGame(path), 0);
  sim::RunVirtual(backend, nullptr, &run.recorder());
  return run.Recording().events;
}

const std::vector<ScriptEvent>& BusyRecording(bool longer = false) {
  static const std::vector<ScriptEvent> busy = Recording(VORLIMBA_BUSY_GAME_SCRIPT);
  static const std::vector<ScriptEvent> long_busy = Recording(VORLIMBA_LONG_BUSY_GAME_SCRIPT);
  return longer ? long_busy : busy;
}

// Arg 0: the busy game; 1: the longer one.
void BM_RunLink(benchmark::State& state) {
  const std::vector<ScriptEvent>& recording = BusyRecording(state.range(0) != 0);
  std::string link;
  for (auto _ : state) {
    link = EncodeRun(recording);
    benchmark::DoNotOptimize(link.data());
  }
  size_t changes = 0;
  for (const ScriptEvent& e : recording)
    changes += e.action == ScriptEvent::Action::Down || e.action == ScriptEvent::Action::Up;
  state.counters["characters"] = static_cast<double>(link.size());
  state.counters["key_changes"] = static_cast<double>(changes);
  state.counters["iterations"] = static_cast<double>(recording.back().iteration);
}
BENCHMARK(BM_RunLink)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadRunLink(benchmark::State& state) {
  const std::string link = std::string(kRunMark) + EncodeRun(BusyRecording());
  for (auto _ : state) {
    ScriptResult read = DecodeRunLink(link, "the link");
    if (read.events.size() != BusyRecording().size()) state.SkipWithError("another recording");
    benchmark::DoNotOptimize(read.events.data());
  }
}
BENCHMARK(BM_ReadRunLink)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
