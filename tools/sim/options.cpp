#include "sim/options.h"

#include <algorithm>
#include <set>

namespace vorlimba::sim {

bool Options::WantsPicture(uint64_t iteration) const {
  if (!png_dir) return false;
  if (!png_at.empty()) return std::binary_search(png_at.begin(), png_at.end(), iteration);
  if (png_every != 0) return iteration % png_every == 0;
  return true;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  std::set<std::string> seen;
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  static const std::string kCount = " needs a whole number from 1 to 9223372036854775807, not ";

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      o.help = true;
      return result;
    }
    static const std::set<std::string> known = {
        "--script", "--iterations", "--clock-start", "--trace", "--png", "--png-at", "--png-every"};
    if (!known.contains(name)) return fail("unknown option " + Quote(name) + " (see --help)");
    if (!seen.insert(name).second) return fail(name + " is given twice");
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    const std::string& value = args[++i];

    if (name == "--script") {
      o.script = value;
    } else if (name == "--trace") {
      o.trace = value;
    } else if (name == "--png") {
      o.png_dir = value;
    } else if (name == "--iterations") {
      const auto n = ParseWholeNumber(value);
      if (!n || *n == 0) return fail(name + kCount + Quote(value));
      o.iterations = *n;
    } else if (name == "--clock-start") {
      const auto ms = ParseWholeNumber(value, UINT32_MAX);
      if (!ms) {
        return fail("--clock-start needs a whole number from 0 to 4294967295, not " + Quote(value));
      }
      o.clock_start = static_cast<uint32_t>(*ms);
    } else if (name == "--png-every") {
      const auto k = ParseWholeNumber(value);
      if (!k || *k == 0) return fail(name + kCount + Quote(value));
      o.png_every = *k;
    } else if (name == "--png-at") {
      // A comma-separated list of iterations: "0,250,1200".
      size_t start = 0;
      for (;;) {
        const size_t comma = value.find(',', start);
        const std::string_view item = std::string_view(value).substr(start, comma - start);
        const auto n = ParseWholeNumber(item);
        if (!n) {
          return fail("--png-at needs iterations separated by commas, and " + Quote(item) +
                      " is not a whole number from 0 to 9223372036854775807");
        }
        o.png_at.push_back(*n);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      std::sort(o.png_at.begin(), o.png_at.end());
    }
  }

  if (seen.contains("--png-at") && seen.contains("--png-every")) {
    return fail("--png-at and --png-every cannot be given together");
  }
  for (const char* picker : {"--png-at", "--png-every"}) {
    if (seen.contains(picker) && !seen.contains("--png")) {
      return fail(std::string(picker) + " needs --png DIR");
    }
  }
  return result;
}

}  // namespace vorlimba::sim
