// The trace: one JSON object per presented frame, the game state and what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/core.h"
#include "sim/lines_file.h"

namespace vorlimba::sim {

// The most characters the trace line of the frame now on `core` can take, its newline included:
// every field of the state at its widest, and the frame's draws and texts as they are.
size_t TraceLineBound(const Core& core);

// Writes the trace line of `iteration`, presented at virtual time `clock`, with its newline, at
// `out`, which has room for TraceLineBound(core) characters: the clock, every field of `state`,
// the gauge lines, the draws and texts of the frame and the random count. Returns the line's end.
char* WriteTraceLine(char* out, uint64_t iteration, uint32_t clock, const GameState& state,
                     const Core& core);

// The trace's file: lines written with one cursor straight into the file's buffer, which is
// first made big enough for the line at its widest (TraceLineBound), and written out a
// megabyte at a time. It only ever ends with a whole line.
class TraceFile {
 public:
  // Opens `path` for writing ("-": standard output). False with `error` set on failure.
  bool Open(const std::string& path, std::string& error);
  // Writes the frame's line; false with `error` set when the file cannot take it.
  bool Write(uint64_t iteration, uint32_t clock, const GameState& state, const Core& core,
             std::string& error);
  // Writes what is left and closes the file. After a failed Write, only closes it.
  bool Close(std::string& error);

 private:
  LinesFile file_{"the trace", size_t{1} << 20};
};

}  // namespace vorlimba::sim
