/*
 * Finds command-line arguments in an option table and builds the help text from that same table.
 * UsageText walks the table twice: once to collect the bracketed groups and the commands that
 * stand alone, and once to measure the option column before printing it. Rows keep their table
 * order throughout.
 */
#include "platform/os/command_line.h"

#include <algorithm>
#include <vector>

namespace vorlimba {

namespace {

// Usage lines are wrapped before this column, a bracketed group never split.
constexpr size_t kWidth = 80;

std::string Form(const OptionSpec& option) {
  std::string form(option.name);
  if (!option.value.empty()) {
    form += ' ';
    form += option.value;
  }
  return form;
}

}  // namespace

const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view arg) {
  for (const OptionSpec& option : table) {
    // Without the test for an empty alias, an empty argument would match the first row that has
    // none.
    if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
  }
  return nullptr;
}

std::string UsageText(std::string_view program, std::span<const OptionSpec> table,
                      std::string_view about, std::string_view epilogue) {
  // The run's options in groups, "[--png-at LIST | --png-every K]"; the other commands.
  std::vector<std::string> groups;
  std::string instead;
  for (const OptionSpec& option : table) {
    if (option.use == OptionSpec::Use::Instead) {
      if (!instead.empty()) instead += " | ";
      instead += option.name;
    } else if (option.or_previous && !groups.empty()) {
      // Drops the group's closing bracket so that this option can join it: "[--a A]" becomes "[--a
      // A | --b B]".
      groups.back().pop_back();
      groups.back() += " | " + Form(option) + "]";
    } else {
      groups.push_back(std::string(1, '[').append(Form(option)) + "]");
    }
  }

  const std::string first = "usage: " + std::string(program);
  const std::string indent(first.size() + 1, ' ');
  std::string text = first;
  size_t column = text.size();
  for (const std::string& group : groups) {
    // The first group stays on the program's line however wide it is. Later ones count the space
    // before them: at column 70 a group of 8 ends at 79 and fits, one of 9 wraps.
    if (column > indent.size() && column + 1 + group.size() >= kWidth) {
      text += "\n" + indent;
      column = indent.size();
    } else {
      text += ' ';
      ++column;
    }
    text += group;
    column += group.size();
  }
  text += '\n';
  if (!instead.empty()) {
    text += std::string(first.size() - program.size(), ' ');
    text += program;
    text += " " + instead + "\n";
  }
  text += "\n";
  text += about;
  text += "\n";

  // "  -h, --help     print this help and exit", the help in one column.
  std::vector<std::string> forms;
  size_t widest = 0;
  for (const OptionSpec& option : table) {
    std::string form = option.alias.empty() ? "" : std::string(option.alias) + ", ";
    form += Form(option);
    widest = std::max(widest, form.size());
    forms.push_back(std::move(form));
  }
  for (size_t i = 0; i < table.size(); ++i) {
    std::string_view help = table[i].help;
    std::string lead = "  " + forms[i];
    // Two spaces stand before the widest form and two after it: with a widest of 10, the help
    // starts after 14 columns.
    lead.resize(widest + 4, ' ');
    for (;;) {
      const size_t end = help.find('\n');
      text += lead;
      text += help.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      lead.assign(widest + 4, ' ');
    }
  }
  if (!epilogue.empty()) {
    text += "\n";
    text += epilogue;
  }
  return text;
}

}  // namespace vorlimba
