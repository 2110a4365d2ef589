// The page's runs: a shared run in the page's address played back, and each game of the
// session handed to the page as a link, a recording for its clip, and a run to keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core.h"
#include "platform/os/recording_file.h"
#include "platform/platform.h"
#include "platform/replay/playback.h"
#include "platform/script/events.h"
#include "platform/session_log.h"

namespace vorlimba::page {

// The run in the page's address (after "#run="), if it has one. A link that does not decode
// is one notice on the page and no run: the page is then as it is without a link.
std::optional<std::vector<ScriptEvent>> SharedRun();

// The viewer of a shared run: the page's playback buttons. Once the run has ended it waits,
// its last frame on the canvas, for the viewer to see it again or to play, each of which
// loads the page anew (with the run, or without it).
class PageViewer final : public PlaybackViewer {
 public:
  // Shows the playback's buttons.
  PageViewer();
  PlaybackAsk Ask() override;
  [[noreturn]] void Ended() override;
};

// Where a watching test page hears what every pump delivered: the lines of a recording.
class WatcherSink final : public RecordingSink {
 public:
  bool Write(std::string_view text, std::string& error) override;
};

// Watches each pass for the start and the end of a game (the title after it), tells the
// page of each game that ends (its link and recording made of `session`, the session's log),
// and hands every pass on to `next` (the sound).
class GameWatch final : public PassObserver {
 public:
  GameWatch(const GameModule& game, const SessionLog& session, PassObserver& next)
      : game_(game), session_(session), next_(next) {}

  void FrameShown(uint64_t iteration, uint32_t now) override;
  void Held(bool held) override { next_.Held(held); }

  // Whether there is a game to clip: one under way (paused), or one over.
  bool Clippable() const { return in_game_ || game_over_; }
  // Has the page save the clip of the last 20 s of the game under way up to the frame shown
  // (never from before its start), or of the game just over, as its Save clip button does.
  void SaveClip() const;

 private:
  // The session's recording up to the frame of `iteration` (all that the frames up to it were
  // made of), as a recording's text.
  std::string RecordingTo(uint64_t iteration) const;

  const GameModule& game_;
  const SessionLog& session_;
  PassObserver& next_;
  bool in_game_ = false;
  bool reached_ending_ = false;
  bool game_over_ = false;  // a game of the session is over
  uint64_t shown_ = 0;      // the iteration of the frame shown last
  uint64_t first_ = 0;      // the game's first iteration
  double started_ = 0;      // the moment the game started, in milliseconds since 1970
};

}  // namespace vorlimba::page
