// Feeds any bytes to the settings file's reader and writer, as the text of a settings file.
// The reader must name real lines in short printable problems and give values in their
// ranges; the writer must keep every line it does not own, give a text that reads back as the
// values it wrote, and change nothing when it writes them again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/settings.h"

namespace {

using vorlimba::app::ParsedSettings;
using vorlimba::app::ParseSettings;
using vorlimba::app::Settings;
using vorlimba::app::UpdateSettingsText;

// A broken rule names its line, so that a finding says which rule it broke.
#define Require(condition) \
  ((condition)             \
       ? (void)0           \
       : (std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__), std::abort()))

// The lines of `text` as the reader sees them: after a byte-order mark, split at LF, without
// one CR before it (or at the very end).
std::vector<std::string_view> Lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

void CheckParsed(const ParsedSettings& parsed, size_t lines) {
  int last = 0;
  for (const vorlimba::app::SettingsProblem& problem : parsed.problems) {
    Require(problem.line > last && static_cast<size_t>(problem.line) <= lines);
    last = problem.line;
    Require(!problem.what.empty() && problem.what.size() < 400);
    for (const char c : problem.what)
      Require(c >= ' ' && c <= '~');
  }
  const Settings& s = parsed.settings;
  Require(!s.scale || (*s.scale >= 1 && *s.scale <= vorlimba::app::kMaxScale));
  Require(s.volume >= 0 && s.volume <= 100);
}

void CheckRewrite(std::string_view text, const Settings& settings, std::string_view new_line) {
  const std::string after = UpdateSettingsText(text, settings, new_line);
  Require(after.starts_with("\xEF\xBB\xBF") == text.starts_with("\xEF\xBB\xBF"));
  // No line goes: the lines that are no key's (comments, headers, nonsense) stay in order.
  const std::vector<std::string_view> before_lines = Lines(text);
  const std::vector<std::string_view> after_lines = Lines(after);
  Require(after_lines.size() >= before_lines.size());
  size_t at = 0;
  for (const std::string_view line : before_lines) {
    if (line.find('=') != std::string_view::npos) continue;
    while (at < after_lines.size() && after_lines[at] != line)
      ++at;
    Require(at < after_lines.size());
    ++at;
  }
  // What was written is what is read, and writing it again changes nothing.
  const ParsedSettings read = ParseSettings(after);
  CheckParsed(read, after_lines.size());
  if (settings.scale) Require(read.settings.scale == settings.scale);
  Require(read.settings.fullscreen == settings.fullscreen);
  Require(read.settings.volume == settings.volume);
  Require(read.settings.muted == settings.muted);
  Require(UpdateSettingsText(after, settings, new_line) == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedSettings parsed = ParseSettings(text);
  CheckParsed(parsed, Lines(text).size());

  // The values the file holds, written back; and others, one with no chosen factor.
  CheckRewrite(text, parsed.settings, "\n");
  Settings other;
  other.scale = parsed.settings.scale ? 1 + *parsed.settings.scale % 7 : 3;
  other.fullscreen = !parsed.settings.fullscreen;
  other.volume = (parsed.settings.volume + 30) % 101;
  other.muted = !parsed.settings.muted;
  CheckRewrite(text, other, "\r\n");
  other.scale.reset();
  CheckRewrite(text, other, "\n");
  return 0;
}
