#include "page_runs.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

#include "game/state.h"
#include "platform/run_keeping.h"
#include "platform/script/link.h"
#include "platform/script/script.h"

// The page's side, in runs_library.js.
extern "C" {
// The page address's fragment when it holds a run ("#run=..."), its length (0: none), copied
// into `out` (size + 1 bytes, a NUL after it).
size_t vorlimba_run_fragment_size();
void vorlimba_run_fragment_copy(char* out, size_t size);
// Shows `text`, one line, as the page's notice.
void vorlimba_run_notice(const char* text);
// Deflates or inflates `size` bytes into a zlib stream or out of one, with the browser's own
// compression streams; the result's size (inflating: -1 when the stream is cut short, damaged,
// followed by more, or more than `limit` bytes), to be fetched by vorlimba_take_bytes.
double vorlimba_deflate(const uint8_t* data, size_t size);
double vorlimba_inflate(const uint8_t* data, size_t size, double limit);
void vorlimba_take_bytes(uint8_t* out);
// The playback buttons: what they ask for now (the speed, plus 8 for a pause), the playback
// shown (1) or ended (2), and a sleep that lasts until the viewer's choice loads the page anew.
int vorlimba_playback_ask();
void vorlimba_playback_state(int state);
void vorlimba_playback_wait();
// Watching test pages hear the recording's lines.
void vorlimba_watch_lines(const char* text, size_t size);
// A game ended: its link's compact form, the session's recording up to now, the game's first
// iteration and the iterations its clip is made of (the first title frame after it is the
// last), whether it reached the ending, and when it started (milliseconds since 1970).
void vorlimba_game_ended(const char* compact, const char* recording, size_t recording_size,
                         double first, double iterations, int ending, double started);
double vorlimba_wall_clock();
// Saves a clip as the page's Save clip button does: of `recording` (`recording_size` bytes of
// it), the game from iteration `first`, its frames up to `iterations` - 1; none (a null
// recording): of the game just over.
void vorlimba_save_clip(const char* recording, size_t recording_size, double first,
                        double iterations);
}

namespace vorlimba {

// The browser's compression streams in place of zlib.
std::vector<uint8_t> DeflateRun(const std::vector<uint8_t>& raw) {
  const auto size = static_cast<size_t>(vorlimba_deflate(raw.data(), raw.size()));
  std::vector<uint8_t> out(size);
  vorlimba_take_bytes(out.data());
  return out;
}

std::optional<std::vector<uint8_t>> InflateRun(const uint8_t* packed, size_t size) {
  const double got = vorlimba_inflate(packed, size, static_cast<double>(kMaxRunBytes));
  if (got < 0) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(got));
  vorlimba_take_bytes(out.data());
  return out;
}

namespace page {

std::optional<std::vector<ScriptEvent>> SharedRun() {
  const size_t size = vorlimba_run_fragment_size();
  if (size == 0) return std::nullopt;
  std::string fragment(size + 1, '\0');
  vorlimba_run_fragment_copy(fragment.data(), size);
  fragment.resize(size);
  ScriptResult run = DecodeRunLink(fragment, "the address");
  if (!run.error.empty()) {
    vorlimba_run_notice(run.error.c_str());
    return std::nullopt;
  }
  return std::move(run.events);
}

PageViewer::PageViewer() {
  vorlimba_playback_state(1);
}

PlaybackAsk PageViewer::Ask() {
  const int ask = vorlimba_playback_ask();
  PlaybackAsk out;
  out.speed = ask & 7;
  out.paused = (ask & 8) != 0;
  return out;
}

void PageViewer::Ended() {
  vorlimba_playback_state(2);
  for (;;)
    vorlimba_playback_wait();
}

bool WatcherSink::Write(std::string_view text, std::string&) {
  vorlimba_watch_lines(text.data(), text.size());
  return true;
}

std::string GameWatch::RecordingTo(uint64_t iteration) const {
  // The frame is shown at its pump, once the events of the next iteration are recorded: the
  // recording up to there holds all that the frames up to this one were made of.
  std::string text = "0 recording\n";
  session_.Lines(iteration + 1, false, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

void GameWatch::SaveClip() const {
  if (!in_game_) {
    if (game_over_) vorlimba_save_clip(nullptr, 0, 0, 0);
    return;
  }
  const std::string text = RecordingTo(shown_);
  vorlimba_save_clip(text.data(), text.size(), static_cast<double>(first_),
                     static_cast<double>(shown_ + 1));
}

void GameWatch::FrameShown(uint64_t iteration, uint32_t now) {
  next_.FrameShown(iteration, now);
  shown_ = iteration;
  const bool on = game_.game_on != nullptr && game_.game_on();
  if (on) {
    if (!in_game_) {
      in_game_ = true;
      reached_ending_ = false;
      started_ = vorlimba_wall_clock();
      first_ = iteration;
    }
    if (gs.EndingOn != 0) reached_ending_ = true;
    return;
  }
  if (!in_game_) return;
  in_game_ = false;
  // The game's run ends on the title's first frame.
  const std::string text = RecordingTo(iteration);
  const ScriptResult run = ParseScript(text, "the session");
  if (!run.error.empty()) return;
  game_over_ = true;
  const std::string compact = EncodeRun(run.events);
  vorlimba_game_ended(compact.c_str(), text.data(), text.size(), static_cast<double>(first_),
                      static_cast<double>(iteration + 1), reached_ending_ ? 1 : 0, started_);
}

}  // namespace page
}  // namespace vorlimba

// The kept runs to drop, by the rule every front end keeps its games by: `list` holds a run a
// line, "STARTED ENDING BYTES" (its start in milliseconds since 1970, 1 when it reached the
// ending, the bytes it takes); the answer, the STARTED of each run to drop, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorlimba_runs_to_drop(const char* list) {
  struct Run {
    uint64_t started;
    uint64_t ending;
    uint64_t bytes;
  };
  // Whole numbers apart, each the next one of a run's three.
  std::vector<Run> runs;
  std::vector<uint64_t> numbers;
  uint64_t number = 0;
  bool digits = false;
  for (const char* at = list;; ++at) {
    if (*at >= '0' && *at <= '9') {
      number = number * 10 + static_cast<uint64_t>(*at - '0');
      digits = true;
      continue;
    }
    if (digits) numbers.push_back(number);
    number = 0;
    digits = false;
    if (numbers.size() == 3) {
      runs.push_back({numbers[0], numbers[1], numbers[2]});
      numbers.clear();
    }
    if (*at == '\0') break;
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.started < b.started; });
  // Each run by the name a window would give its file: its start's second, numbered within it.
  std::vector<vorlimba::KeptRun> kept;
  std::map<std::string, uint64_t> started_of;
  long long second = -1;
  int n = 0;
  for (const Run& run : runs) {
    const auto at = static_cast<long long>(run.started / 1000);
    n = at == second ? n + 1 : 1;
    second = at;
    const auto time = static_cast<std::time_t>(at);
    std::tm parts{};
    gmtime_r(&time, &parts);
    const std::string name = vorlimba::RunName(parts, n, run.ending != 0);
    started_of[name] = run.started;
    kept.push_back({name, run.bytes});
  }
  static std::string answer;
  answer.clear();
  for (const std::string& name : vorlimba::RunsToDrop(kept)) {
    answer += std::to_string(started_of[name]);
    answer += '\n';
  }
  return answer.c_str();
}
