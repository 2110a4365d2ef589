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
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace vorlimba {

// Where a recording's lines go.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Writes `text` (whole lines) out at once. False when it could not, with the reason in
  // `error`; nothing more is written after a failure.
  virtual bool Write(std::string_view text, std::string& error) = 0;
};

// A recording file. Each write goes to the file at once (no buffer of ours holds it back); a
// write that fails part of the way is undone, so the file ends with a whole line.
class RecordingFile final : public RecordingSink {
 public:
  // Creates (or empties) the file at `path` ("-": standard output) and writes `opening` into
  // it. On failure returns null with one line of reason in `error`; a file this call created
  // is removed again.
  static std::unique_ptr<RecordingFile> Create(const std::string& path, std::string_view opening,
                                               std::string& error);
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool Write(std::string_view text, std::string& error) override;

 private:
  RecordingFile(int fd, std::string name);
  int fd_;
  std::string name_;    // for error lines
  uint64_t start_ = 0;  // where the recording starts in the file (standard output may hold more)
  uint64_t whole_ = 0;  // bytes written so far, all of them whole lines
};

// The lines a recording starts with: the header naming the program's `version` and the
// moment `when` (local time), then "0 recording".
std::string RecordingOpening(std::string_view version, std::time_t when);

// Turns what the pumps deliver into a recording's lines. The platform core tells it where
// each pump begins and ends and what its timer and close button did; the keyboard tells it
// the key changes.
class Recorder final : public KeyObserver {
 public:
  explicit Recorder(RecordingSink& sink) : sink_(sink) {}

  // The events delivered from now on belong to `iteration`.
  void BeginPump(uint64_t iteration);
  void KeyChanged(Key key, bool down) override;
  void Ticked();
  void Closed();
  // Writes the pump's lines. A write that fails stops the recording with one warning line on
  // standard error; the game goes on.
  void EndPump();

 private:
  void Line(std::string_view what);

  RecordingSink& sink_;
  uint64_t iteration_ = 0;
  std::string pending_;  // the lines of the pump under way
  bool recording_ = true;
};

}  // namespace vorlimba
