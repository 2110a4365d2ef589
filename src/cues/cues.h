// The sound cues of play: what each pass of the game's loop sounds like, told from the game's
// state alone. The game never knows it is heard.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "game/state.h"
#include "platform/core.h"
#include "platform/sound/cue.h"

namespace vorlimba::cues {

// The cues of a pass, from the state at the end of the pass before it and the state at its
// own end.
CueSet PassCues(const GameState& before, const GameState& after);

// Follows play pass by pass, keeping the state each pass ended with; before the first pass it
// holds the all-zero state the process starts with.
class CueTracker {
 public:
  // The cues of the pass that ended in `now`, which becomes the state to compare with next.
  CueSet Next(const GameState& now) {
    const CueSet cues = PassCues(previous_, now);
    previous_ = now;
    return cues;
  }

 private:
  GameState previous_{};
};

// Hears each pass of the game as its frame is first shown, and hands on the iteration, the
// clock then, and the pass's cues (most passes have none).
class CueObserver : public PassObserver {
 public:
  using Listener = std::function<void(uint64_t iteration, uint32_t now, CueSet cues)>;

  // `on_hold` (may be empty) hears when a pause or the help card holds the game still.
  explicit CueObserver(Listener listener, std::function<void(bool held)> on_hold = {})
      : listener_(std::move(listener)), on_hold_(std::move(on_hold)) {}

  // A frame is first shown once the pass's steps are done: the state then is the pass's end
  // state but for the timer's tick, which changes nothing a cue reads.
  void FrameShown(uint64_t iteration, uint32_t now) override {
    const CueSet cues = tracker_.Next(gs);
    listener_(iteration, now, cues);
  }
  void Held(bool held) override {
    if (on_hold_) on_hold_(held);
  }

 private:
  CueTracker tracker_;
  Listener listener_;
  std::function<void(bool held)> on_hold_;
};

}  // namespace vorlimba::cues
