// The whole session's recording, from the window's load on, held in memory in a compact form
// so that each game's recording can be written out when the game is over: a recording always
// starts at the load, since every game is played on from what the ones before it left (the
// random numbers drawn, above all).
//
// Each event takes one to three bytes in most sessions (a variable-length number holding the
// iterations since the event before and what happened), about a tenth of its line in a
// recording; the log holds at most kMaxBytes, and at most kMaxTextBytes of the lines it stands
// for, and takes nothing more once either is reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vorlimba {

class SessionLog {
 public:
  // The most the log holds: at a person's pace about two bytes an event, hundreds of hours of
  // play.
  static constexpr size_t kMaxBytes = size_t{4} << 20;
  // The most text its lines may make: a run's file is never larger than this and its header.
  static constexpr size_t kMaxTextBytes = size_t{32} << 20;

  // The event at `iteration` (not before the one added last): a key going down or up, the
  // timer's tick, the window's close. False once the log is full: it takes nothing more.
  bool AddKey(uint64_t iteration, Key key, bool down);
  bool AddTick(uint64_t iteration);
  bool AddClose(uint64_t iteration);

  bool full() const { return full_; }
  // The bytes the events take, and the memory held for them (the last block's free room too).
  size_t bytes() const { return bytes_; }
  size_t held() const;
  size_t events() const { return events_; }

  // Hands `out` the recording's lines (after its opening) of every event at an iteration up to
  // `last`, without the close unless `with_close`, in order, a piece of whole lines at a time
  // (at most about kPieceBytes each). Stops at once when `out` returns false, and returns false
  // then.
  static constexpr size_t kPieceBytes = 64 * 1024;
  bool Lines(uint64_t last, bool with_close,
             const std::function<bool(std::string_view piece)>& out) const;

 private:
  bool Add(uint64_t iteration, uint8_t code);

  static constexpr size_t kBlockBytes = 16 * 1024;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t bytes_ = 0;
  size_t text_bytes_ = 0;
  size_t events_ = 0;
  uint64_t last_iteration_ = 0;
  bool full_ = false;
};

}  // namespace vorlimba
