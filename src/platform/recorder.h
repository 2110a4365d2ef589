// A recording of a game as it is played: what every pump delivered, in the key script's own
// lines, so that the simulator or the window can play the same game again exactly.
//
// The game's state depends only on the key changes and the timer's ticks that each pump hands
// over, so those are what a recording holds:
//
//   0 recording          (after the header's # lines)
//   12 Return down       the pump at the end of iteration 11 delivered these
//   13 Return up
//   55 tick
//   140 close
//
// The events delivered as the window loads belong to iteration 0. Each pump's lines are
// written out before the pump's frame is shown, so a game cut short keeps every whole line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/os/recording_file.h"
#include "platform/session_log.h"

namespace vorlimba {

// Turns what the pumps deliver into a recording's lines, and into the session's log of them
// (either may be left out). The platform core tells it where each pump begins and ends and
// what its timer and close button did; the keyboard tells it the key changes.
class Recorder final : public KeyObserver {
 public:
  explicit Recorder(RecordingSink& sink) : sink_(&sink) {}
  explicit Recorder(SessionLog& log) : log_(&log) {}
  Recorder(RecordingSink* sink, SessionLog* log) : sink_(sink), log_(log) {}

  // The events delivered from now on belong to `iteration`.
  void BeginPump(uint64_t iteration);
  void KeyChanged(Key key, bool down) override;
  void Ticked();
  void Closed();
  // Writes the pump's lines. A write that fails stops the recording (not the log) with one
  // warning line on standard error; the game goes on.
  void EndPump();

 private:
  void Line(std::string_view what);

  RecordingSink* sink_ = nullptr;
  SessionLog* log_ = nullptr;
  uint64_t iteration_ = 0;
  std::string pending_;  // the lines of the pump under way
  bool recording_ = true;
};

}  // namespace vorlimba
