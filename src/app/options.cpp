/*
 * Turns the command line into an Options value and builds the help text, both from one table of
 * options. ParseOptions looks each argument up in that table and stores what it finds, stopping at
 * the first mistake with a single line that names it. Values stay plain text except the scale, so
 * a replay's file, link or "last" is resolved later, by PrepareLaunch.
 */
#include "app/options.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/command_line.h"
#include "platform/os/text.h"

namespace vorlimba::app {

namespace {

enum Id { kScale, kRecord, kReplay, kMute, kHelp, kVersion };

// A new option needs an Id, a row here and its own branch in ParseOptions; the help text picks the
// row up by itself.
constexpr std::array<OptionSpec, 6> kOptions = {{
    {kScale, "--scale", "", "N",
     "show the playfield N times its size (1 up to what fits the screen)"},
    {kRecord, "--record", "", "FILE", "write a recording of the game as it is played"},
    {kReplay, "--replay", "", "FILE",
     "show a recording in the window, then play on from where it\n"
     "ends; FILE may also hold a run's link, or be the link (#run=);\n"
     "last is the latest game kept (a file named last: ./last)",
     OptionSpec::Use::Run, true},
    {kMute, "--mute", "", "", "start with the sound muted (M mutes and unmutes)"},
    {kHelp, "--help", "-h", "", "print this help and exit", OptionSpec::Use::Instead},
    {kVersion, "--version", "", "", "print the version and exit", OptionSpec::Use::Instead},
}};

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // Returns a copy of the result, so the options read before the mistake are still in it beside
  // the error.
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const OptionSpec* option = FindOption(kOptions, name);
    if (option == nullptr) {
      return fail("unknown option " + Quote(name) + " (vorlimba --help lists them)");
    }
    if (option->id == kHelp) {
      // Reading goes on after --help, so a mistake later in the line is still an error.
      o.help = true;
      continue;
    }
    if (option->id == kVersion) {
      o.version = true;
      continue;
    }
    if (option->id == kMute) {
      if (o.mute) return fail(name + " is given twice");
      o.mute = true;
      continue;
    }
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    // The next argument is taken whatever it looks like: `--record --mute` records to a file named
    // --mute and mutes nothing.
    const std::string& value = args[++i];
    const bool given_twice = (option->id == kScale && o.scale) ||
                             (option->id == kRecord && o.record) ||
                             (option->id == kReplay && o.replay);
    if (given_twice) return fail(name + " is given twice");

    if (option->id == kScale) {
      // The upper limit goes to the parser and the lower one is checked here, so 0 is refused.
      const std::optional<uint64_t> factor = ParseWholeNumber(value, kMaxScale);
      if (!factor || *factor < 1) {
        return fail("--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                    ", not " + Quote(value));
      }
      o.scale = static_cast<int>(*factor);
    } else if (option->id == kRecord) {
      o.record = value;
    } else {
      // Only --replay is left by now; another option with a value would land here too unless it
      // had a branch above.
      o.replay = value;
    }
  }
  // Checked after the loop, so the order of the two does not matter.
  if (o.record && o.replay) return fail("--record and --replay cannot be given together");
  return result;
}

std::string Usage() {
  return UsageText(
      "vorlimba", kOptions, "Plays Vorlimba, a small arcade shooting game, in a window.\n",
      "Keys: Return (or keypad Enter) starts a game, Left and Right move the cannon,\n"
      "Space fires. Ctrl+Plus and Ctrl+Minus make the window bigger and smaller; F11 or\n"
      "Alt+Enter switch between the window and full screen. P, Pause or Escape pause a\n"
      "game and go on; F1 shows every key and button; F12 saves a screenshot; M mutes and\n"
      "unmutes the sound. A gamepad works too: D-pad or left stick to move, A to fire,\n"
      "Start to start and to pause.\n");
}

}  // namespace vorlimba::app
