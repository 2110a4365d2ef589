// The trace: one JSON object per presented frame, the game state and what was drawn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core.h"

namespace vorlimba::sim {

// Appends the trace line of `iteration`, presented at virtual time `clock`, with its newline:
// the clock, every field of the game state, the gauge lines, the draws and texts of the frame
// and the random count.
void AppendTraceLine(std::string& out, uint64_t iteration, uint32_t clock, const Core& core);

// Appends `text` as a JSON string, quotes included. UTF-8 passes through as it is.
void AppendJsonString(std::string& out, std::string_view text);

// A float in the shortest form that reads back as the same float, never with an exponent.
void AppendNumber(std::string& out, float value);

// Collects trace lines in a large buffer and writes it out in big pieces.
class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Opens `path` for writing ("-": standard output). False with `error` set on failure.
  bool Open(const std::string& path, std::string& error);
  // Writes the frame's line; false with `error` set when the file cannot take it.
  bool Write(uint64_t iteration, uint32_t clock, const Core& core, std::string& error);
  // Writes what is left and closes the file.
  bool Close(std::string& error);

 private:
  bool Drain(std::string& error);
  bool Fail(std::string& error);

  std::string path_;
  std::FILE* file_ = nullptr;
  bool is_stdout_ = false;
  std::string buffer_;
};

}  // namespace vorlimba::sim
