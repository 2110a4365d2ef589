// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlimba::sim {

// The --help text, made from the table of options in options.cpp.
std::string Usage();

struct Options {
  std::optional<std::string> script;  // "-" reads standard input
  uint64_t iterations = 1000;
  uint32_t clock_start = 0;
  std::optional<std::string> trace;  // "-" writes to standard output
  std::optional<std::string> png_dir;
  // Which iterations get a picture: those listed, or every png_every-th from 0.
  std::vector<uint64_t> png_at;     // sorted
  uint64_t png_every = 0;           // 0 with an empty png_at: every iteration
  std::optional<std::string> cues;  // "-" writes to standard output
  std::optional<std::string> wav;
  std::optional<std::string> gif;   // the run's clip
  uint64_t gif_from = 0;            // its first iteration
  int gif_scale = 1;                // each pixel as a gif_scale x gif_scale square
  std::optional<std::string> link;  // print the run's link to this page's address
  bool help = false;                // --help came first: print the usage, run nothing
  bool version = false;             // --version came first: print the version, run nothing

  bool WantsPicture(uint64_t iteration) const;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good; one printable line otherwise
};

// Reads the arguments after the program name. Each option takes its value from the next
// argument; nothing is looked up or opened here. `--help` or `--version` ends the reading where
// it stands.
ParseResult ParseOptions(const std::vector<std::string>& args);

}  // namespace vorlimba::sim
