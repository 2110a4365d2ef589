// The game's command line: what each option takes, and the quoting of error lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace vorlimba::app {
namespace {

TEST(GameOptions, ReadsEachOptionAndItsValue) {
  const ParseResult parsed = ParseOptions({"--scale", "3", "--record", "game.keys"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.scale, 3);
  EXPECT_EQ(parsed.options.record, "game.keys");
  EXPECT_FALSE(parsed.options.replay);
  EXPECT_FALSE(parsed.options.help);
  EXPECT_FALSE(parsed.options.mute);

  // A switch takes no value: what follows it is the next option.
  const ParseResult muted = ParseOptions({"--mute", "--scale", "2"});
  ASSERT_EQ(muted.error, "");
  EXPECT_TRUE(muted.options.mute);
  EXPECT_EQ(muted.options.scale, 2);

  const ParseResult replay = ParseOptions({"--replay", "-", "--version"});
  ASSERT_EQ(replay.error, "");
  EXPECT_EQ(replay.options.replay, "-");
  EXPECT_TRUE(replay.options.version);
  EXPECT_FALSE(replay.options.scale);
}

// What the program does with a bad command line (exit status 2, one line) is checked by
// window.command_line; here, the cases it leaves out.
TEST(GameOptions, ReadsHelpAnywhereAndRefusesRepeatsAndUnknowns) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // the start of the line, or "" for a good command line
  } cases[] = {
      {{"-h"}, ""},
      {{"--help", "--version", "--scale", "2"}, ""},
      {{"--record", "a", "--record", "b"}, "--record is given twice"},
      {{"--mute", "--mute"}, "--mute is given twice"},
      {{"--mute", "yes"}, "unknown option 'yes'"},
      {{"--Scale", "2"}, "unknown option '--Scale'"},
  };
  for (const auto& c : cases) {
    const ParseResult parsed = ParseOptions(c.args);
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
    if (*c.error == '\0') {
      EXPECT_EQ(parsed.error, "");
      EXPECT_TRUE(parsed.options.help);
    }
  }
}

TEST(GameOptions, RejectsScalesThatAreNotWholeFactorsWithinTheLimit) {
  for (const char* bad :
       {"", "0", "-1", "+2", "2x", " 2", "1.5", "1001", "5000", "99999999999999999999"}) {
    const ParseResult parsed = ParseOptions({"--scale", bad});
    EXPECT_EQ(parsed.error,
              "--scale needs a whole number from 1 to 1000, not '" + std::string(bad) + "'");
  }
  EXPECT_EQ(ParseOptions({"--scale", "1000"}).options.scale, 1000);
}

}  // namespace
}  // namespace vorlimba::app
