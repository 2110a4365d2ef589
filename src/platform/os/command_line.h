// A program's command line as one table: each row names an option, the value it takes and
// what it does. The program's parser finds its options in the table and its --help is printed
// from it, so the two never disagree.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vorlimba {

struct OptionSpec {
  // How the usage line shows an option: among those of a run, in brackets on the first lines,
  // or as a command of its own on the last line ("--help | --version").
  enum class Use { Run, Instead };

  int id;                  // the program's own name for it, for its parser's switch
  std::string_view name;   // "--scale"
  std::string_view alias;  // another spelling ("-h"), or empty
  std::string_view value;  // the value's name ("N"), taken from the next argument; empty for a
                           // switch, which takes none
  std::string_view help;   // what it does, for --help; a '\n' starts another line of it
  Use use = Use::Run;
  bool or_previous = false;  // one or the other with the option above: [--a A | --b B]
};

// The row for `arg`, by its name or its alias, or null.
const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view arg);

// The --help text: the usage lines of `program`, a blank line, `about`, a blank line, one
// line or more for each option, and `epilogue` after a blank line when it is not empty.
// `about` and `epilogue` end with a newline.
std::string UsageText(std::string_view program, std::span<const OptionSpec> table,
                      std::string_view about, std::string_view epilogue);

}  // namespace vorlimba
