// A command line's table of options: finding an option by its spellings, and the --help text
// made from it.
#include "platform/os/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace vorlimba {
namespace {

// Checks option lookup and the usage text against this small table, and line wrapping against a
// longer one built in its test. The final true on --fresh joins it to the option before it, giving
// [--load FILE | --fresh]. Options marked Instead go on a usage line of their own, without
// brackets.
constexpr std::array<OptionSpec, 5> kTable = {{
    {0, "--level", "", "N", "start at level N"},
    {1, "--load", "", "FILE", "load a saved game\nfrom FILE (- reads standard input)"},
    {2, "--fresh", "", "", "start a new game", OptionSpec::Use::Run, true},
    {3, "--help", "-h", "", "print this help and exit", OptionSpec::Use::Instead},
    {4, "--version", "", "", "print the version and exit", OptionSpec::Use::Instead},
}};

TEST(CommandLineTest, FindsAnOptionByItsNameOrAliasOnly) {
  const struct {
    const char* arg;
    int id;  // -1: not an option
  } cases[] = {
      {"--level", 0},   {"--help", 3}, {"-h", 3}, {"--version", 4}, {"--lev", -1},
      {"--levels", -1}, {"-", -1},     {"", -1},  {"level", -1},    {"--HELP", -1},
  };
  for (const auto& c : cases) {
    const OptionSpec* found = FindOption(kTable, c.arg);
    // No match is a null pointer, shown as -1, so ids in the table must not be negative. Prefixes,
    // longer words and other letter case must all miss.
    EXPECT_EQ(found ? found->id : -1, c.id) << c.arg;
  }
}

TEST(CommandLineTest, HelpShowsUsageAboutTheOptionsAndTheEpilogue) {
  // The help column follows the widest left part: 2 + 11 for "--load FILE" + 2 makes 15, which is
  // also the indent of the line after a newline in the help.
  EXPECT_EQ(UsageText("game", kTable, "Plays a game.\n", "Exit status: 0.\n"),
            "usage: game [--level N] [--load FILE | --fresh]\n"
            "       game --help | --version\n"
            "\n"
            "Plays a game.\n"
            "\n"
            "  --level N    start at level N\n"
            "  --load FILE  load a saved game\n"
            "               from FILE (- reads standard input)\n"
            "  --fresh      start a new game\n"
            "  -h, --help   print this help and exit\n"
            "  --version    print the version and exit\n"
            "\n"
            "Exit status: 0.\n");
  const std::string bare = UsageText("game", kTable, "Plays a game.\n", "");
  EXPECT_TRUE(bare.ends_with("  --version    print the version and exit\n")) << bare;
}

// Usage lines stop before column 80, each bracketed group whole, and go on under the first.
TEST(CommandLineTest, LongUsageWrapsBetweenGroups) {
  std::array<OptionSpec, 12> many{};
  for (int i = 0; i < 12; ++i) {
    // Options 2, 5, 8 and 11 join the one before them, so the groups repeat as one single and one
    // pair, four times.
    many[static_cast<size_t>(i)] = {i,           "--option",           "",        "VALUE",
                                    "an option", OptionSpec::Use::Run, i % 3 == 2};
  }
  std::istringstream usage(UsageText("a-program", many, "About.\n", ""));
  std::string line;
  std::string groups;
  int lines = 0;
  while (std::getline(usage, line) && !line.empty()) {
    ++lines;
    EXPECT_LT(line.size(), 80u) << line;
    // "usage: a-program " is 17 characters, hence the 17 spaces on later lines.
    const std::string lead = lines == 1 ? "usage: a-program [" : std::string(17, ' ') + "[";
    EXPECT_EQ(line.rfind(lead, 0), 0u) << line;
    EXPECT_EQ(line.back(), ']') << line;
    // Drops the lead but keeps its bracket, and the added space stands in for the line break.
    groups += line.substr(lead.size() - 1) + " ";
  }
  EXPECT_GT(lines, 1);
  const std::string pair = "[--option VALUE] [--option VALUE | --option VALUE] ";
  // A lead of 17, then 16 + 1 + 33, fills 67 columns; another single would reach 84, so the line
  // must break there.
  EXPECT_EQ(groups, pair + pair + pair + pair);
}

}  // namespace
}  // namespace vorlimba
