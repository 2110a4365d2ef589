// The trace: one JSON object per presented frame, the game state and what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/core.h"

namespace vorlimba::sim {

// The most characters the trace line of the frame now on `core` can take, its newline included:
// every field of the state at its widest, and the frame's draws and texts as they are.
size_t TraceLineBound(const Core& core);

// Writes the trace line of `iteration`, presented at virtual time `clock`, with its newline, at
// `out`, which has room for TraceLineBound(core) characters: the clock, every field of `state`,
// the gauge lines, the draws and texts of the frame and the random count. Returns the line's end.
char* WriteTraceLine(char* out, uint64_t iteration, uint32_t clock, const GameState& state,
                     const Core& core);

// Collects trace lines in a large buffer and writes it out in big pieces. The file only ever
// ends with a whole line: when a write fails (a full disk, a file-size limit) what it wrote of
// a line is cut off again, where the file can be cut (a regular file).
class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Opens `path` for writing ("-": standard output). False with `error` set on failure.
  bool Open(const std::string& path, std::string& error);
  // Writes the frame's line; false with `error` set when the file cannot take it.
  bool Write(uint64_t iteration, uint32_t clock, const GameState& state, const Core& core,
             std::string& error);
  // Writes what is left and closes the file. After a failed Write, only closes it.
  bool Close(std::string& error);

 private:
  bool Drain(std::string& error);
  bool Fail(std::string& error, int reason);
  void CutToWholeLines(size_t written);

  std::string path_;
  int fd_ = -1;
  bool is_stdout_ = false;
  bool failed_ = false;
  long long whole_end_ = -1;  // the file's size up to its last whole line; -1: cannot be cut
  std::vector<char> buffer_;  // lines are written straight into it, up to used_
  size_t used_ = 0;
};

}  // namespace vorlimba::sim
