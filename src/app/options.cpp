#include "app/options.h"

#include <cstdint>
#include <optional>

#include "platform/script/text.h"

namespace vorlimba::app {

namespace {

// The largest factor anyone could ask for; what fits the screen is checked when the window
// opens.
constexpr int kMaxScale = 1000;

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--version") {
      o.version = true;
      continue;
    }
    if (name != "--scale" && name != "--record" && name != "--replay") {
      return fail("unknown option " + Quote(name) + " (vorlimba --help lists them)");
    }
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    const std::string& value = args[++i];
    const bool given_twice = (name == "--scale" && o.scale) || (name == "--record" && o.record) ||
                             (name == "--replay" && o.replay);
    if (given_twice) return fail(name + " is given twice");

    if (name == "--scale") {
      const std::optional<uint64_t> factor = ParseWholeNumber(value, kMaxScale);
      if (!factor || *factor < 1) {
        return fail("--scale needs a whole number of at least 1, not " + Quote(value));
      }
      o.scale = static_cast<int>(*factor);
    } else if (name == "--record") {
      o.record = value;
    } else {
      o.replay = value;
    }
  }
  if (o.record && o.replay) return fail("--record and --replay cannot be given together");
  return result;
}

std::string Usage() {
  return "usage: vorlimba [--scale N] [--record FILE | --replay FILE]\n"
         "       vorlimba --help | --version\n"
         "\n"
         "Plays Vorlimba, a small arcade shooting game, in a window.\n"
         "\n"
         "  --scale N      show the playfield N times its size (1 up to what fits the screen)\n"
         "  --record FILE  write a recording of the game as it is played\n"
         "  --replay FILE  show a recording in the window, then play on from where it ends\n"
         "  --help         print this help and exit\n"
         "  --version      print the version and exit\n"
         "\n"
         "Keys: Return (or keypad Enter) starts a game, Left and Right move the cannon,\n"
         "Space fires. Ctrl+Plus and Ctrl+Minus make the window bigger and smaller; F11 or\n"
         "Alt+Enter switch between the window and full screen. A gamepad works too: D-pad\n"
         "or left stick to move, A to fire, Start to start.\n";
}

}  // namespace vorlimba::app
