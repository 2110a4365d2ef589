/*
 * Turns the argument list into an Options value, or into the first error found. One table drives
 * it: UsageText makes the help from kOptions, FindOption looks each argument up in it, and a row's
 * id selects the case that stores the value. Values are judged one by one as they are read, while
 * rules between options wait until the loop is over, so options may come in any order.
 * WantsPicture later answers from the stored picture options and relies on the sorting done here.
 */
#include "sim/options.h"

#include <algorithm>
#include <array>

#include "platform/os/command_line.h"
#include "platform/os/text.h"

namespace vorlimba::sim {

namespace {

// The values index kOptions and the seen array in ParseOptions, so they start at 0 and have no
// gaps.
enum Id {
  kScript,
  kIterations,
  kClockStart,
  kTrace,
  kPng,
  kPngAt,
  kPngEvery,
  kCues,
  kWav,
  kGif,
  kGifFrom,
  kGifScale,
  kLink,
  kHelp,
  kVersion
};

constexpr std::array<OptionSpec, 15> kOptions = {{
    {kScript, "--script", "", "FILE",
     "the key script (- reads standard input); without it, no keys"},
    {kIterations, "--iterations", "", "N", "stop after N loop iterations (default 1000)"},
    {kClockStart, "--clock-start", "", "MS",
     "the virtual clock when the window is loaded, 0 to 4294967295"},
    {kTrace, "--trace", "", "FILE", "write one JSON line per iteration (- for standard output)"},
    {kPng, "--png", "", "DIR", "write the window's pictures as DIR/frame-NNNNNN.png"},
    {kPngAt, "--png-at", "", "LIST", "with --png: only at these iterations (0,250,1200)"},
    {kPngEvery, "--png-every", "", "K", "with --png: at every K-th iteration, from 0",
     OptionSpec::Use::Run, true},
    {kCues, "--cues", "", "FILE", "write the sound cues as JSON lines (- for standard output)"},
    {kWav, "--wav", "", "FILE", "write the run's sound track as a WAV file (48000 Hz, mono)"},
    {kGif, "--gif", "", "FILE",
     "write the run's clip as a looping animated GIF, each picture\n"
     "shown as long as it was on the virtual clock"},
    {kGifFrom, "--gif-from", "", "N", "with --gif: the clip's first iteration (default 0)"},
    {kGifScale, "--gif-scale", "", "K",
     "with --gif: each pixel a K x K square, 1 to 3 (default 1)"},
    {kLink, "--link", "", "URL",
     "print the run's link: URL, the page's address, then #run=\n"
     "and the run; --script and the game's --replay read links"},
    {kHelp, "--help", "-h", "", "print this and exit", OptionSpec::Use::Instead},
    {kVersion, "--version", "", "", "print the version and exit", OptionSpec::Use::Instead},
}};

// Each row sits at its id, so that a rule about two options can name both.
constexpr bool RowsInIdOrder() {
  for (size_t i = 0; i < kOptions.size(); ++i) {
    if (kOptions[i].id != static_cast<int>(i)) return false;
  }
  return true;
}
// Checked while compiling: a row out of place stops the build, where otherwise
// kOptions[picker].name could put the wrong option in an error.
static_assert(RowsInIdOrder());

}  // namespace

std::string Usage() {
  return UsageText("vorlimba-sim", kOptions,
                   "Runs the game on a virtual clock with keys from a script, and records what it "
                   "shows.\n",
                   "Exit status: 0 when the run is over, 1 when an output cannot be written (or\n"
                   "the sound track would pass a WAV file's 4 GiB, or the run ended before the\n"
                   "clip's first iteration), 2 for a bad option, script or link, 128 + N when\n"
                   "stopped by signal N.\n");
}

// The first setting that applies decides: no directory means no pictures, a list admits only its
// own iterations, a step admits its multiples, and with neither every iteration gets one. With
// png_every 250, iterations 0, 250 and 500 match and 251 does not.
bool Options::WantsPicture(uint64_t iteration) const {
  if (!png_dir) return false;
  if (!png_at.empty()) return std::binary_search(png_at.begin(), png_at.end(), iteration);
  if (png_every != 0) return iteration % png_every == 0;
  return true;
}

// On failure the options read before the error stay in the result, so the caller must look at
// error before using them.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // Records which options were given, since a stored value cannot tell: --gif-from 0 leaves
  // gif_from just as its default does.
  std::array<bool, kOptions.size()> seen{};
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  static const std::string kCount = " needs a whole number from 1 to 9223372036854775807, not ";

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const OptionSpec* option = FindOption(kOptions, name);
    if (option == nullptr) return fail("unknown option " + Quote(name) + " (see --help)");
    // Returns before the rules after the loop are reached, so --png-at 5 --help succeeds without
    // --png. An error in an earlier argument still wins.
    if (option->id == kHelp || option->id == kVersion) {
      (option->id == kHelp ? o.help : o.version) = true;
      return result;
    }
    if (seen[static_cast<size_t>(option->id)]) return fail(name + " is given twice");
    seen[static_cast<size_t>(option->id)] = true;
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    // The next argument is taken whatever it looks like: --trace --help names a file called
    // --help. The reference name still means the option after i moves on.
    const std::string& value = args[++i];

    switch (option->id) {
      case kScript:
        o.script = value;
        break;
      case kTrace:
        o.trace = value;
        break;
      case kPng:
        o.png_dir = value;
        break;
      case kCues:
        o.cues = value;
        break;
      case kWav:
        o.wav = value;
        break;
      case kGif:
        // The clip is made whole at the run's end, like the sound track: a file, never a pipe.
        if (value == "-") return fail("--gif needs a file; it cannot write to standard output");
        o.gif = value;
        break;
      case kGifFrom: {
        const auto n = ParseWholeNumber(value);
        if (!n) {
          return fail("--gif-from needs a whole number from 0 to 9223372036854775807, not " +
                      Quote(value));
        }
        o.gif_from = *n;
        break;
      }
      case kGifScale: {
        // With 3 as the limit, only 0 is left to refuse here.
        const auto k = ParseWholeNumber(value, 3);
        if (!k || *k == 0) return fail("--gif-scale needs 1, 2 or 3, not " + Quote(value));
        o.gif_scale = static_cast<int>(*k);
        break;
      }
      case kLink: {
        // Printed as it is: an address of printable ASCII, as a browser's address bar copies.
        const bool printable =
            !value.empty() &&
            std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c <= '~'; });
        if (!printable) {
          return fail("--link needs the page's address (printable ASCII, no spaces), not " +
                      Quote(value));
        }
        o.link = value;
        break;
      }
      case kIterations: {
        const auto n = ParseWholeNumber(value);
        if (!n || *n == 0) return fail(name + kCount + Quote(value));
        o.iterations = *n;
        break;
      }
      case kClockStart: {
        const auto ms = ParseWholeNumber(value, UINT32_MAX);
        if (!ms) {
          return fail("--clock-start needs a whole number from 0 to 4294967295, not " +
                      Quote(value));
        }
        o.clock_start = static_cast<uint32_t>(*ms);
        break;
      }
      case kPngEvery: {
        const auto k = ParseWholeNumber(value);
        if (!k || *k == 0) return fail(name + kCount + Quote(value));
        o.png_every = *k;
        break;
      }
      case kPngAt: {
        // A comma-separated list of iterations: "0,250,1200".
        size_t start = 0;
        for (;;) {
          // For 0,250 the first comma is at 1, so the item is 0 and start becomes 2; the second
          // search finds none, and substr cuts the huge count npos - start to the text's end. A
          // trailing comma yields one more, empty item.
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
        // WantsPicture uses a binary search, which needs ascending order; repeated numbers do no
        // harm.
        std::sort(o.png_at.begin(), o.png_at.end());
        break;
      }
    }
  }

  // WantsPicture would quietly prefer the list if both were given.
  if (seen[kPngAt] && seen[kPngEvery]) {
    return fail("--png-at and --png-every cannot be given together");
  }
  if (o.wav == "-") {
    // A WAV file's header holds its length, written once the run is over; standard output
    // could be a pipe, and a file named "-" is one nobody means.
    return fail("--wav needs a file, not standard output ('-')");
  }
  if (o.trace == "-" && o.cues == "-") {
    return fail("--trace and --cues cannot both write to standard output");
  }
  for (const Id picker : {kPngAt, kPngEvery}) {
    if (seen[picker] && !seen[kPng]) {
      return fail(std::string(kOptions[picker].name) + " needs --png DIR");
    }
  }
  for (const Id clip : {kGifFrom, kGifScale}) {
    if (seen[clip] && !seen[kGif]) {
      return fail(std::string(kOptions[clip].name) + " needs --gif FILE");
    }
  }
  // Iterations count from 0, so a run of 1000 ends at 999 and --gif-from 1000 is refused. The
  // subtraction cannot wrap, because iterations is at least 1.
  if (o.gif && o.gif_from >= o.iterations) {
    return fail("--gif-from " + std::to_string(o.gif_from) + " is past the run's last iteration, " +
                std::to_string(o.iterations - 1) + " (--iterations " +
                std::to_string(o.iterations) + ")");
  }
  // An option not given holds no string and compares unequal to "-", so it never clashes.
  for (const auto& [other, name] : {std::pair{o.trace, "--trace"}, std::pair{o.cues, "--cues"}}) {
    if (o.link && other == "-") {
      return fail(std::string("--link and ") + name + " cannot both write to standard output");
    }
  }
  return result;
}

}  // namespace vorlimba::sim
