// The page's clips: a game's recording replayed headless, as the simulator replays it, and the
// last 20 seconds of its pictures written as the simulator's --gif writes them. It runs in a
// worker of its own (clip_worker.js), so that making a clip never holds up the page.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/loop.h"
#include "platform/core.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/clip.h"

extern "C" {
// Leaves the run where it is, the game's loop never returning: the worker's call ends.
[[noreturn]] void vorlimba_clip_unwind();
}

namespace {

using vorlimba::Core;
using vorlimba::Image;
using vorlimba::VirtualBackend;

// How much of a game's end a clip shows.
constexpr uint64_t kClipMs = 20000;

std::vector<vorlimba::ScriptEvent> events;
uint64_t from_iteration = 0;
std::vector<uint8_t> clip_bytes;
std::string failure;

// Replays the recording up to `iterations` frames, handing each to `frame`, which ends the
// run at the last.
template <typename Frame>
void Replay(uint64_t iterations, Frame frame) {
  // The limit is never reached: the last frame ends the run first.
  VirtualBackend backend(0, events, iterations + 1);
  backend.set_observer([&](uint64_t iteration, const Core& core) {
    frame(iteration, backend.Clock(), core, iteration + 1 == iterations);
  });
  vorlimba::RunModule(vorlimba::kGame, backend);
}

}  // namespace

extern "C" {

// Reads the recording (`size` bytes of its text); 0 when it is no good.
EMSCRIPTEN_KEEPALIVE int vorlimba_clip_recording(const char* text, size_t size) {
  vorlimba::ScriptResult parsed = vorlimba::ParseScript({text, size}, "the recording");
  failure = parsed.error;
  events = std::move(parsed.events);
  return failure.empty() ? 1 : 0;
}

// Finds the clip's first iteration: the first whose frame shows at most 20 s before the end of
// the frames 0 .. iterations - 1 (the last one shown as long as its own pass took), and not
// before `first`. Ends by vorlimba_clip_unwind; the answer is vorlimba_clip_from's.
EMSCRIPTEN_KEEPALIVE void vorlimba_clip_find_start(double first, double iterations) {
  const auto count = static_cast<uint64_t>(iterations);
  std::vector<uint64_t> shown;  // each frame's time since the window's show
  shown.reserve(static_cast<size_t>(count));
  uint64_t elapsed = 0;
  uint32_t last = 0;
  Replay(count, [&](uint64_t, uint32_t now, const Core&, bool end) {
    elapsed += static_cast<uint32_t>(now - last);
    last = now;
    shown.push_back(elapsed);
    if (!end) return;
    const uint64_t pass = shown.size() > 1 ? shown.back() - shown[shown.size() - 2] : 0;
    const uint64_t ends = shown.back() + pass;
    auto i = static_cast<size_t>(first);
    while (i + 1 < shown.size() && ends - shown[i] > kClipMs)
      ++i;
    from_iteration = i;
    vorlimba_clip_unwind();
  });
}

EMSCRIPTEN_KEEPALIVE double vorlimba_clip_from() {
  return static_cast<double>(from_iteration);
}

// Makes the clip of the frames from `from` to iterations - 1, each game pixel `scale` x
// `scale`; ends by vorlimba_clip_unwind, the clip's bytes at vorlimba_clip_data (none, with
// vorlimba_clip_failure's line, when it failed).
EMSCRIPTEN_KEEPALIVE void vorlimba_clip_make(double from, double iterations, int scale) {
  clip_bytes.clear();
  const char* path = "/clip.gif";
  vorlimba::sim::ClipFile clip(static_cast<uint64_t>(from), scale, 0);
  if (!clip.Open(path, failure)) vorlimba_clip_unwind();
  static const Image nothing;
  Replay(static_cast<uint64_t>(iterations),
         [&](uint64_t iteration, uint32_t now, const Core& core, bool end) {
           const bool wanted = iteration >= static_cast<uint64_t>(from);
           if (!clip.Presented(iteration, now, wanted ? core.ComposedFrame() : nothing, failure)) {
             clip.Abandon();
             vorlimba_clip_unwind();
           }
           if (!end) return;
           if (clip.Close(false, failure)) {
             if (std::FILE* file = std::fopen(path, "rb")) {
               uint8_t buffer[65536];
               for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                 clip_bytes.insert(clip_bytes.end(), buffer, buffer + n);
               std::fclose(file);
             }
             std::remove(path);
           }
           vorlimba_clip_unwind();
         });
}

EMSCRIPTEN_KEEPALIVE const uint8_t* vorlimba_clip_data() {
  return clip_bytes.data();
}

EMSCRIPTEN_KEEPALIVE double vorlimba_clip_size() {
  return static_cast<double>(clip_bytes.size());
}

EMSCRIPTEN_KEEPALIVE const char* vorlimba_clip_failure() {
  return failure.c_str();
}

}  // extern "C"
