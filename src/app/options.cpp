#include "app/options.h"

#include <charconv>
#include <cstdio>

namespace vorlimba::app {

namespace {

// The largest factor anyone could ask for; what fits the screen is checked when the window
// opens.
constexpr int kMaxScale = 1000;

}  // namespace

std::string QuoteForMessage(std::string_view text, size_t max_chars) {
  std::string out = "'";
  size_t shown = 0;
  for (const char c : text) {
    if (shown == max_chars) {
      out += "'...";
      return out;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
    ++shown;
  }
  return out + "'";
}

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
      return fail("unknown option " + QuoteForMessage(name) + " (vorlimba --help lists them)");
    }
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    const std::string& value = args[++i];
    const bool given_twice = (name == "--scale" && o.scale) || (name == "--record" && o.record) ||
                             (name == "--replay" && o.replay);
    if (given_twice) return fail(name + " is given twice");

    if (name == "--scale") {
      int factor = 0;
      const char* end = value.data() + value.size();
      const auto [stop, ec] = std::from_chars(value.data(), end, factor);
      const bool digits_only =
          !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits_only || ec != std::errc{} || stop != end || factor < 1 || factor > kMaxScale) {
        return fail("--scale needs a whole number of at least 1, not " + QuoteForMessage(value));
      }
      o.scale = factor;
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
