// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/script/text.h"

namespace vorlimba::sim {

inline constexpr const char* kUsage =
    "usage: vorlimba-sim [--script FILE] [--iterations N] [--clock-start MS]\n"
    "                    [--trace FILE] [--png DIR] [--png-at LIST | --png-every K]\n"
    "\n"
    "Runs the game on a virtual clock with keys from a script, and records what it shows.\n"
    "\n"
    "  --script FILE     the key script (- reads standard input); without it, no keys\n"
    "  --iterations N    stop after N loop iterations (default 1000)\n"
    "  --clock-start MS  the virtual clock when the window is loaded, 0 to 4294967295\n"
    "  --trace FILE      write one JSON line per iteration (- for standard output)\n"
    "  --png DIR         write the window's pictures as DIR/frame-NNNNNN.png\n"
    "  --png-at LIST     with --png: only at these iterations (0,250,1200)\n"
    "  --png-every K     with --png: at every K-th iteration, from 0\n"
    "  -h, --help        print this and exit\n"
    "\n"
    "Exit status: 0 when the run is over, 1 when a trace or picture cannot be written,\n"
    "2 for a bad option or script, 128 + N when stopped by signal N.\n";

struct Options {
  std::optional<std::string> script;  // "-" reads standard input
  uint64_t iterations = 1000;
  uint32_t clock_start = 0;
  std::optional<std::string> trace;  // "-" writes to standard output
  std::optional<std::string> png_dir;
  // Which iterations get a picture: those listed, or every png_every-th from 0.
  std::vector<uint64_t> png_at;  // sorted
  uint64_t png_every = 0;        // 0 with an empty png_at: every iteration
  bool help = false;             // --help came first: print the usage, run nothing

  bool WantsPicture(uint64_t iteration) const;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good; one printable line otherwise
};

// Reads the arguments after the program name. Each option takes its value from the next
// argument; nothing is looked up or opened here. `--help` ends the reading where it stands.
ParseResult ParseOptions(const std::vector<std::string>& args);

}  // namespace vorlimba::sim
