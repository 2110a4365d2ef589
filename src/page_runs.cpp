#include "page_runs.h"

#include <emscripten/emscripten.h>

#include <string>

#include "game/state.h"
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

bool SessionRecording::Write(std::string_view text, std::string&) {
  text_.append(text);
  if (watched_) vorlimba_watch_lines(text.data(), text.size());
  return true;
}

void GameWatch::FrameShown(uint64_t iteration, uint32_t now) {
  next_.FrameShown(iteration, now);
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
  // The title's frame is shown at its pump, once the events of the next iteration are
  // recorded: the recording holds all that the frames up to this one were made of.
  const ScriptResult run = ParseScript(session_.text(), "the session");
  if (!run.error.empty()) return;
  const std::string compact = EncodeRun(run.events);
  const std::string& text = session_.text();
  vorlimba_game_ended(compact.c_str(), text.data(), text.size(), static_cast<double>(first_),
                      static_cast<double>(iteration + 1), reached_ending_ ? 1 : 0, started_);
}

}  // namespace page
}  // namespace vorlimba
