// The memory that keeping a session's games takes: an hour of play on the virtual platform,
// every key change and tick heard by the recorder into the session's log, as in the window.
// The keys are the busy game's (a search-based player's, several changes a second: busier
// than a person's), played again and again from the title for the whole hour; the counters
// give the log's bytes, the memory it holds, its events and the recording's text it stands
// for. A second benchmark times the writing of that hour's lines, which a window does as a
// game ends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/recorder.h"
#include "platform/script/script.h"
#include "platform/session_log.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"

namespace {

using namespace vorlimba;

// An hour of the virtual clock; no more passes than that could hold.
constexpr uint32_t kHourMs = 3600 * 1000;
constexpr uint64_t kMostPasses = kHourMs / 16;

// The busy game's key changes, again and again: each round from its first Return down, the
// next round's Return after its close, until `iterations`.
std::vector<ScriptEvent> HourOfKeys(uint64_t iterations) {
  const ScriptResult busy = LoadScript(VORLIMBA_BUSY_GAME_SCRIPT);
  if (!busy.error.empty()) return {};
  std::vector<ScriptEvent> round;
  for (const ScriptEvent& e : busy.events) {
    if (e.action != ScriptEvent::Action::Close) round.push_back(e);
  }
  const uint64_t length = busy.events.back().iteration + 100;
  std::vector<ScriptEvent> events;
  for (uint64_t start = 0; start < iterations; start += length) {
    for (ScriptEvent e : round) {
      e.iteration += start;
      if (e.iteration < iterations) events.push_back(e);
    }
  }
  return events;
}

struct Hour {
  SessionLog log;
  uint32_t virtual_ms = 0;
};

// Ends the run once the clock has passed the hour.
struct HourGlass final : PassObserver {
  explicit HourGlass(VirtualBackend& watched) : backend(watched) {}
  void FrameShown(uint64_t, uint32_t) override {
    if (backend.Clock() >= kHourMs) throw RunEnded{};
  }
  VirtualBackend& backend;
};

void PlayHour(Hour& hour) {
  VirtualBackend backend(0, HourOfKeys(kMostPasses), kMostPasses);
  Recorder recorder(hour.log);
  HourGlass glass(backend);
  sim::RunVirtual(backend, &glass, &recorder);
  hour.virtual_ms = backend.Clock();
}

void BM_HourOfPlayKept(benchmark::State& state) {
  Hour last;
  for (auto _ : state) {
    Hour hour;
    PlayHour(hour);
    benchmark::DoNotOptimize(hour.log.bytes());
    last.virtual_ms = hour.virtual_ms;
    state.counters["log_bytes"] = static_cast<double>(hour.log.bytes());
    state.counters["held_bytes"] = static_cast<double>(hour.log.held());
    state.counters["events"] = static_cast<double>(hour.log.events());
    size_t text = 0;
    hour.log.Lines(UINT64_MAX, true, [&text](std::string_view piece) {
      text += piece.size();
      return true;
    });
    state.counters["text_bytes"] = static_cast<double>(text);
  }
  state.counters["minutes"] = last.virtual_ms / 60000.0;
}
BENCHMARK(BM_HourOfPlayKept)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteHoursLines(benchmark::State& state) {
  Hour hour;
  PlayHour(hour);
  size_t text = 0;
  for (auto _ : state) {
    text = 0;
    hour.log.Lines(UINT64_MAX, false, [&text](std::string_view piece) {
      text += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text));
}
BENCHMARK(BM_WriteHoursLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
