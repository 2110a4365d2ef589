/*
 * Turns the text of a key script into a list of events, or into an error that names the line.
 * LoadScript reads the whole file or standard input first and hands the text to ParseScript, which
 * cuts it into lines and fields and checks them in order. The first bad line ends the parse and
 * drops the events gathered so far.
 */
#include "sim/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "sim/options.h"

namespace vorlimba::sim {

namespace {

// '\r' counts as a space, so scripts with CRLF line ends parse the same.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i]))
      ++i;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i]))
      ++i;
    if (i > start) fields.emplace_back(line.substr(start, i - start));
  }
  return fields;
}

std::optional<Key> ParseKey(const std::string& s) {
  if (s == "Return") return Key::Return;
  if (s == "Left") return Key::Left;
  if (s == "Right") return Key::Right;
  if (s == "Space") return Key::Space;
  return std::nullopt;
}

std::optional<ScriptEvent::Action> ParseAction(const std::string& s) {
  if (s == "down") return ScriptEvent::Action::Down;
  if (s == "up") return ScriptEvent::Action::Up;
  if (s == "tap") return ScriptEvent::Action::Tap;
  return std::nullopt;
}

}  // namespace

ScriptResult ParseScript(std::string_view text, const std::string& name) {
  ScriptResult result;
  uint64_t last_iteration = 0;
  size_t line_number = 0;
  size_t pos = 0;
  // What follows the last newline counts as a line, even when it is empty. "5 close\n" has 8
  // characters: after the event, pos 8 gives one empty line, which is skipped, and pos 9 ends the
  // loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;

    const std::vector<std::string> fields = SplitFields(line);
    // SplitFields gives no empty field, so the first character exists. '#' starts a comment only
    // at the beginning of a line's first field.
    if (fields.empty() || fields[0][0] == '#') continue;
    auto fail = [&](const std::string& what) {
      result.events.clear();
      result.error = name + ":" + std::to_string(line_number) + ": " + what;
      return result;
    };

    const std::optional<uint64_t> iteration = ParseWholeNumber(fields[0], UINT64_MAX / 2);
    if (!iteration) {
      return fail("the iteration must be a whole number >= 0, not '" + fields[0] + "'");
    }
    // Equal iterations are allowed, and such events keep the script's order.
    if (*iteration < last_iteration) {
      return fail("iteration " + fields[0] + " goes back (the line before is at iteration " +
                  std::to_string(last_iteration) + ")");
    }
    last_iteration = *iteration;

    if (fields.size() < 2) return fail("a key and an action, or close, must follow the iteration");
    // A close line keeps this action and key; a key line replaces both below.
    ScriptEvent event{*iteration, ScriptEvent::Action::Close, Key::Return};
    size_t used = 2;
    if (fields[1] != "close") {
      const std::optional<Key> key = ParseKey(fields[1]);
      if (!key) {
        return fail("unknown key '" + fields[1] + "' (Return, Left, Right, Space or close)");
      }
      if (fields.size() < 3) return fail("an action (down, up or tap) must follow the key");
      const std::optional<ScriptEvent::Action> action = ParseAction(fields[2]);
      if (!action) return fail("unknown action '" + fields[2] + "' (down, up or tap)");
      event.key = *key;
      event.action = *action;
      used = 3;
    }
    if (fields.size() > used)
      return fail("unexpected '" + fields[used] + "' at the end of the line");
    result.events.push_back(event);
  }
  return result;
}

ScriptResult LoadScript(const std::string& path) {
  const bool from_stdin = path == "-";
  const std::string name = from_stdin ? "<stdin>" : path;
  std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  ScriptResult result;
  if (f == nullptr) {
    result.error = "cannot read the script " + name + ": " + std::strerror(errno);
    return result;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  // fread returns 0 at the end and on failure alike; ferror tells them apart.
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  if (!from_stdin) std::fclose(f);
  if (failed) {
    result.error = "cannot read the script " + name + ": " + std::strerror(error);
    return result;
  }
  return ParseScript(text, name);
}

}  // namespace vorlimba::sim
