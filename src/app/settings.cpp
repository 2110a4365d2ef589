#include "app/settings.h"

#include <functional>
#include <map>
#include <type_traits>
#include <utility>

#include "app/options.h"
#include "app/settings_file.h"
#include "platform/os/files.h"
#include "platform/os/text.h"

namespace vorlimba::app {

namespace {

// One of the game's keys: where it lives, what it takes, and how it is read and written.
struct Key {
  std::string_view section;
  std::string_view name;
  std::string expected;  // "true or false", for the warning about a value that is neither
  std::function<bool(std::string_view value, Settings& settings)> read;       // false: no sense
  std::function<std::optional<std::string>(const Settings& settings)> write;  // none: no value
};

// A key holding a whole number from `min` to `max`, kept in an int or an optional int.
template <typename T>
Key WholeNumber(std::string_view section, std::string_view name, int min, int max,
                T Settings::*member) {
  return {section, name,
          "a whole number from " + std::to_string(min) + " to " + std::to_string(max),
          [=](std::string_view value, Settings& settings) {
            const std::optional<uint64_t> n = ParseWholeNumber(value, static_cast<uint64_t>(max));
            if (!n || *n < static_cast<uint64_t>(min)) return false;
            settings.*member = static_cast<int>(*n);
            return true;
          },
          [=](const Settings& settings) -> std::optional<std::string> {
            const T& value = settings.*member;
            if constexpr (std::is_same_v<T, int>) {
              return std::to_string(value);
            } else {
              if (!value) return std::nullopt;
              return std::to_string(*value);
            }
          }};
}

Key TrueOrFalse(std::string_view section, std::string_view name, bool Settings::*member) {
  return {section, name, "true or false",
          [=](std::string_view value, Settings& settings) {
            if (value != "true" && value != "false") return false;
            settings.*member = value == "true";
            return true;
          },
          [=](const Settings& settings) -> std::optional<std::string> {
            return settings.*member ? "true" : "false";
          }};
}

// The game's keys, in the order a new file lists them.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      WholeNumber("window", "scale", 1, kMaxScale, &Settings::scale),
      TrueOrFalse("window", "fullscreen", &Settings::fullscreen),
      WholeNumber("sound", "volume", 0, 100, &Settings::volume),
      TrueOrFalse("sound", "muted", &Settings::muted),
  };
  return keys;
}

const Key* FindKey(std::string_view section, std::string_view name) {
  for (const Key& key : Keys()) {
    if (key.section == section && key.name == name) return &key;
  }
  return nullptr;
}

// The key of the game called `name` in some other section than `section`, if any.
const Key* KeyElsewhere(std::string_view section, std::string_view name) {
  for (const Key& key : Keys()) {
    if (key.section != section && key.name == name) return &key;
  }
  return nullptr;
}

bool IsOurSection(std::string_view section) {
  for (const Key& key : Keys()) {
    if (key.section == section) return true;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// One line of a settings file, as the reader and the writer both see it.
struct Line {
  enum class Kind { kComment, kHeader, kBadHeader, kEntry, kNonsense };
  std::string_view text;    // as written, without its line ending
  std::string_view ending;  // "\n", "\r\n", or nothing on a last line without one
  Kind kind = Kind::kComment;
  // A header's name, or the section an entry is in: nothing under a header that makes no
  // sense (its lines belong to no section anyone can tell), "" above the first header.
  std::optional<std::string_view> section;
  std::string_view name;
  std::string_view value;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::optional<std::string_view> section = std::string_view();
  while (!text.empty()) {
    Line line;
    const size_t end = text.find('\n');
    line.text = text.substr(0, end);
    line.ending = end == std::string_view::npos ? std::string_view() : text.substr(end, 1);
    if (line.text.ends_with('\r')) {  // written on Windows
      line.text.remove_suffix(1);
      line.ending = text.substr(line.text.size(), line.ending.size() + 1);
    }
    text.remove_prefix(line.text.size() + line.ending.size());

    const std::string_view content = Trim(line.text);
    if (content.empty() || content.front() == '#' || content.front() == ';') {
      line.kind = Line::Kind::kComment;
    } else if (content.front() == '[') {
      if (content.back() == ']') {
        line.kind = Line::Kind::kHeader;
        section = Trim(content.substr(1, content.size() - 2));
      } else {
        line.kind = Line::Kind::kBadHeader;
        section.reset();
      }
      line.section = section;
    } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
      line.kind = Line::Kind::kEntry;
      line.section = section;
      line.name = Trim(content.substr(0, equals));
      line.value = Trim(content.substr(equals + 1));
    } else {
      line.kind = Line::Kind::kNonsense;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings result;
  std::map<const Key*, int> counted;  // each of the game's keys read so far, and its line
  int number = 0;
  auto problem = [&](std::string what) { result.problems.push_back({number, std::move(what)}); };

  for (const Line& line : SplitLines(text)) {
    ++number;
    switch (line.kind) {
      case Line::Kind::kComment:
      case Line::Kind::kHeader:
        break;
      case Line::Kind::kBadHeader:
        problem("a section header ends with ]: " + Quote(Trim(line.text)));
        break;
      case Line::Kind::kNonsense:
        problem("expected [section] or name = value, not " + Quote(Trim(line.text)));
        break;
      case Line::Kind::kEntry: {
        if (!line.section) break;
        const Key* key = FindKey(*line.section, line.name);
        if (key == nullptr) {
          // Someone else's key, a newer version's, stays unread and unremarked; one of ours
          // in the wrong place is a slip worth a word.
          const Key* elsewhere = KeyElsewhere(*line.section, line.name);
          if (elsewhere != nullptr && (line.section->empty() || IsOurSection(*line.section))) {
            problem(Quote(line.name) + " belongs in the [" + std::string(elsewhere->section) +
                    "] section");
          }
        } else if (const auto first = counted.find(key); first != counted.end()) {
          problem(std::string(key->name) + " is given twice; the one on line " +
                  std::to_string(first->second) + " counts");
        } else if (key->read(line.value, result.settings)) {
          counted.emplace(key, number);
        } else {
          problem(std::string(key->name) + " must be " + key->expected + ", not " +
                  Quote(line.value));
        }
        break;
      }
    }
  }
  return result;
}

std::string UpdateSettingsText(std::string_view text, const Settings& settings) {
  const std::vector<Line> lines = SplitLines(text);
  // New lines end as the file's first line does.
  const std::string ending =
      !lines.empty() && !lines.front().ending.empty() ? std::string(lines.front().ending) : "\n";

  struct Piece {
    std::string text;
    std::string ending;
  };
  std::vector<Piece> out;
  std::map<const Key*, bool> written;
  // The last line of each section seen (its header or its last entry): where its missing keys go.
  std::map<std::string_view, size_t> section_end;
  for (const Line& line : lines) {
    if (line.kind == Line::Kind::kEntry && line.section) {
      if (const Key* key = FindKey(*line.section, line.name)) {
        if (const std::optional<std::string> value = key->write(settings)) {
          if (written[key]) continue;  // a key given twice is given once
          written[key] = true;
          out.push_back({std::string(key->name) + " = " + *value, std::string(line.ending)});
          section_end[*line.section] = out.size() - 1;
          continue;
        }
      }
    }
    out.push_back({std::string(line.text), std::string(line.ending)});
    if ((line.kind == Line::Kind::kEntry || line.kind == Line::Kind::kHeader) && line.section) {
      section_end[*line.section] = out.size() - 1;
    }
  }

  // The keys still to write: after the end of their section, or in a section of their own at
  // the end of the file.
  std::map<size_t, std::vector<std::string>> after;
  std::vector<std::pair<std::string_view, std::vector<std::string>>> new_sections;
  for (const Key& key : Keys()) {
    const std::optional<std::string> value = key.write(settings);
    if (!value || written[&key]) continue;
    std::string entry = std::string(key.name) + " = " + *value;
    if (const auto end = section_end.find(key.section); end != section_end.end()) {
      after[end->second].push_back(std::move(entry));
      continue;
    }
    if (new_sections.empty() || new_sections.back().first != key.section) {
      new_sections.push_back({key.section, {}});
    }
    new_sections.back().second.push_back(std::move(entry));
  }

  std::string result;
  bool last_blank = false;  // the last line put is blank (or white space)
  auto put = [&](const std::string& line, const std::string& line_ending) {
    result += line;
    result += line_ending;
    last_blank = Trim(line).empty();
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const bool more = i + 1 < out.size() || after.contains(i) || !new_sections.empty();
    put(out[i].text, out[i].ending.empty() && more ? ending : out[i].ending);
    if (const auto extra = after.find(i); extra != after.end()) {
      for (const std::string& entry : extra->second)
        put(entry, ending);
    }
  }
  for (const auto& [section, entries] : new_sections) {
    // Each new section is set off by a blank line from what comes before it.
    if (!result.empty() && !last_blank) put("", ending);
    put("[" + std::string(section) + "]", ending);
    for (const std::string& entry : entries)
      put(entry, ending);
  }
  return result;
}

std::string SettingsPath(const char* xdg_config_home, const char* home) {
  std::string base;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    base = xdg_config_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/") + ".config";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  return base + (base == "/" ? "" : "/") + "vorlimba/settings.ini";
}

LoadedSettings LoadSettings(const std::string& path) {
  LoadedSettings loaded;
  if (path.empty()) return loaded;
  const FileText file = ReadSettingsFile(path);
  if (!file.failure.empty()) {
    loaded.warnings.push_back("ignoring " + Quote(path, kQuoteAll) + ": " + file.failure);
    return loaded;
  }
  ParsedSettings parsed = ParseSettings(file.text);
  loaded.settings = parsed.settings;
  for (const SettingsProblem& problem : parsed.problems) {
    loaded.warnings.push_back("ignoring line " + std::to_string(problem.line) + " of " +
                              Quote(path, kQuoteAll) + ": " + problem.what);
  }
  return loaded;
}

std::string SaveSettings(const std::string& path, const Settings& settings, WriteFunction write) {
  if (path.empty()) return "cannot save the settings: there is no home directory to keep them in";
  // What the file holds now, the player's edits and a newer version's keys included; a file
  // that cannot be read is replaced by the game's own values alone.
  const std::string failure = ReplaceSettingsFile(
      path, [&settings](std::string_view now) { return UpdateSettingsText(now, settings); }, write);
  if (failure.empty()) return {};
  return "cannot save the settings to " + Quote(path, kQuoteAll) + ": " + failure;
}

std::string SettingsKeeper::Save(const Settings& settings) {
  std::string failure = SaveSettings(path_, settings);
  if (failure.empty() || warned_) return {};
  warned_ = true;
  return failure;
}

}  // namespace vorlimba::app
