// Feeds any bytes to the simulator's option parser, as arguments separated by NUL bytes (a NUL
// can never be part of an argument). A good command line must be a consistent one; a bad one
// gives one short printable error line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/options.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (;;) {
      const size_t nul = text.find('\0', start);
      args.push_back(text.substr(start, nul - start));
      if (nul == std::string::npos) break;
      start = nul + 1;
    }
  }
  const vorlimba::sim::ParseResult result = vorlimba::sim::ParseOptions(args);
  if (!result.error.empty()) {
    Require(result.error.size() < 600);
    for (const char c : result.error)
      Require(c >= ' ' && c <= '~');
    return 0;
  }
  const vorlimba::sim::Options& o = result.options;
  if (o.help || o.version) return 0;
  Require(o.iterations >= 1 && o.iterations <= 9223372036854775807u);
  Require(std::is_sorted(o.png_at.begin(), o.png_at.end()));
  Require(o.png_at.empty() || o.png_every == 0);
  Require(o.png_dir || (o.png_at.empty() && o.png_every == 0));
  Require(o.gif_scale >= 1 && o.gif_scale <= 3);
  Require(o.gif || (o.gif_from == 0 && o.gif_scale == 1));
  Require(!o.gif || (*o.gif != "-" && o.gif_from < o.iterations));
  Require(!o.link || (!o.link->empty() && o.trace != "-" && o.cues != "-"));
  return 0;
}
