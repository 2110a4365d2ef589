// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlimba::sim {

inline constexpr const char* kUsage =
    "usage: vorlimba-sim [--script FILE] [--iterations N] [--clock-start MS]\n"
    "                    [--trace FILE] [--png DIR] [--png-at LIST | --png-every K]\n";

struct Options {
  std::optional<std::string> script;  // "-" reads standard input
  uint64_t iterations = 1000;
  uint32_t clock_start = 0;
  std::optional<std::string> trace;  // "-" writes to standard output
  std::optional<std::string> png_dir;
  // Which iterations get a picture: those listed, or every png_every-th from 0.
  std::vector<uint64_t> png_at;  // sorted
  uint64_t png_every = 0;        // 0 with an empty png_at: every iteration
  bool help = false;

  bool WantsPicture(uint64_t iteration) const;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

// Reads the arguments after the program name. Each option takes its value from the next
// argument; nothing is looked up or opened here.
ParseResult ParseOptions(const std::vector<std::string>& args);

// A whole number written with decimal digits only (no sign, no spaces), at most `max`.
std::optional<uint64_t> ParseWholeNumber(const std::string& text, uint64_t max);

}  // namespace vorlimba::sim
