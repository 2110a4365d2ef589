/*
 * Turns the text of a key script into a list of events, or into a single error line. LoadScript
 * reads the bytes with ReadScriptFile and hands them to ParseScript; LoadRecording passes that
 * result through NotARecording as well. Parsing stops at the first bad line and drops the events
 * gathered so far, so a caller that finds an error finds no events beside it. Nothing is kept
 * between calls.
 */
#include "platform/script/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "pictures/utf8.h"
#include "platform/keys.h"
#include "platform/os/text.h"

namespace vorlimba {

namespace {

using Action = ScriptEvent::Action;

// '\r' counts as space, so lines that end in CRLF parse like the others; '\n' is left out because
// ParseScript has already cut the text there.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The fields are views into `line` and last only as long as its bytes. Runs of space, leading and
// trailing ones too, make no empty field: " 12  Left tap\r" gives "12", "Left" and "tap".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i]))
      ++i;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i]))
      ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::optional<Action> ParseAction(std::string_view s) {
  if (s == "down") return Action::Down;
  if (s == "up") return Action::Up;
  if (s == "tap") return Action::Tap;
  return std::nullopt;
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

ScriptResult ParseScript(std::string_view text, std::string_view name) {
  ScriptResult result;
  bool recording = false;
  uint64_t last_iteration = 0;
  std::optional<uint64_t> last_tick;
  size_t line_number = 0;
  size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  // With `<=`, the piece after a final newline is read too, as an empty line: "0 close\n" is 8
  // bytes, so `pos` goes 0, 8, 9 and the loop ends.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    auto fail = [&](const std::string& what) {
      result.events.clear();
      result.error = Printable(name) + ":" + std::to_string(line_number) + ": " + what;
      return result;
    };

    // Checked before the UTF-8, because ReadScriptFile may stop in the middle of an overlong line
    // and cut a character in two; the error then names the length and not the cut.
    if (line.size() > kMaxScriptLineBytes) {
      return fail("the line is longer than " + std::to_string(kMaxScriptLineBytes) +
                  " bytes, more than a script's line may be");
    }
    if (const size_t bad = FirstBadUtf8(line); bad != std::string_view::npos) {
      return fail("not valid UTF-8 at byte " + std::to_string(bad + 1) + " of the line (" +
                  Quote(line.substr(bad, 1)) + ")");
    }
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.empty() || fields[0][0] == '#') continue;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      std::string_view rest = line.substr(hash);
      while (IsSpace(rest.back()))
        rest.remove_suffix(1);
      return fail("unexpected " + Quote(rest) +
                  ": '#' starts a comment only at the start of a line");
    }

    const std::optional<uint64_t> iteration = ParseWholeNumber(fields[0]);
    if (!iteration) {
      return fail("the iteration must be a whole number from 0 to 9223372036854775807, not " +
                  Quote(fields[0]));
    }
    // Equal iterations pass, so several events can share one. ScriptPlayer needs the order, as it
    // stops at the first event later than the iteration asked for.
    if (*iteration < last_iteration) {
      return fail("iteration " + std::to_string(*iteration) +
                  " goes back (the line before is at iteration " + std::to_string(last_iteration) +
                  ")");
    }
    last_iteration = *iteration;

    if (fields.size() < 2) {
      return fail("a key and an action, close or tick must follow the iteration");
    }
    // Return only fills the field: close, tick and recording keep it, and ScriptPlayer reads the
    // key for down, up and tap alone.
    ScriptEvent event{*iteration, Action::Close, Key::Return};
    size_t used = 2;
    if (fields[1] == "close") {
      event.action = Action::Close;
    } else if (fields[1] == "recording") {
      if (!result.events.empty() || *iteration != 0) {
        return fail("'recording' belongs only on the first event line, as '0 recording'");
      }
      event.action = Action::Recording;
      recording = true;
    } else if (fields[1] == "tick") {
      if (!recording) {
        return fail(
            "a tick belongs only in a recording (whose first event line is "
            "'0 recording')");
      }
      if (*iteration == 0) return fail("a tick's iteration must be 1 or more, not 0");
      // Since iterations never go back, comparing with the latest tick finds a repeat even with
      // key events between the two.
      if (last_tick == *iteration) {
        return fail("a second tick at iteration " + std::to_string(*iteration) +
                    " (the timer ticks at most once a pump)");
      }
      event.action = Action::Tick;
      last_tick = *iteration;
    } else {
      const std::optional<Key> key = KeyFromName(fields[1]);
      if (!key) {
        return fail("unknown key " + Quote(fields[1]) +
                    " (Return, Left, Right or Space; or close, tick)");
      }
      if (fields.size() < 3) return fail("an action (down, up or tap) must follow the key");
      const std::optional<Action> action = ParseAction(fields[2]);
      if (!action) return fail("unknown action " + Quote(fields[2]) + " (down, up or tap)");
      event.key = *key;
      event.action = *action;
      used = 3;
    }
    // `used` is 2 for close, tick and recording and 3 for a key, so "5 close now" fails at "now".
    if (fields.size() > used) {
      return fail("unexpected " + Quote(fields[used]) + " at the end of the line");
    }
    result.events.push_back(event);
  }
  return result;
}

std::string ScriptName(const std::string& path) {
  return path == "-" ? std::string("<stdin>") : Quote(path);
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
  const bool from_stdin = path == "-";
  const std::string name = ScriptName(path);
  std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read the script " + name + ": " + std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[65536];
  size_t line_start = 0;  // where the last line read so far begins
  bool too_large = false;
  for (;;) {
    // A short count means the end of the file or an error (a signal among them): stop there.
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    text.append(buffer, n);
    if (const size_t newline = text.rfind('\n');
        newline != std::string::npos && newline + 1 > line_start) {
      line_start = newline + 1;
    }
    // A line already too long is a bad script whatever follows: the parser tells it.
    if (text.size() - line_start > kMaxScriptLineBytes) break;
    // Tested after the append, so `text` can pass the limit by up to one buffer; exactly 64 MiB is
    // still accepted.
    if (text.size() > kMaxScriptBytes) {
      too_large = true;
      break;
    }
    if (n < sizeof buffer) break;
  }
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may set errno itself.
  const int read_error = errno;
  if (!from_stdin) std::fclose(f);
  if (failed) {
    error = "cannot read the script " + name + ": " + std::strerror(read_error);
    return false;
  }
  if (too_large) {
    error = "the script " + name + " is larger than " + std::to_string(kMaxScriptBytes >> 20) +
            " MiB, more than a script may be";
    return false;
  }
  // Also reached with an overlong line, when `text` may be only the start of the file; ParseScript
  // turns it down by the same limit.
  return true;
}

ScriptResult LoadScript(const std::string& path) {
  std::string text;
  ScriptResult result;
  if (!ReadScriptFile(path, text, result.error)) return result;
  return ParseScript(text, ScriptName(path));
}

ScriptResult NotARecording(ScriptResult result, const std::string& path) {
  // An error already there is passed on unchanged, so the first cause is the one reported.
  if (result.error.empty() && !IsRecording(result.events)) {
    result.events.clear();
    result.error =
        ScriptName(path) + ": not a recording (a recording's first event line is '0 recording')";
  }
  return result;
}

ScriptResult LoadRecording(const std::string& path) {
  return NotARecording(LoadScript(path), path);
}

}  // namespace vorlimba
