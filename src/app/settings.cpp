#include "app/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
  // Takes `value` into `settings`; empty, or what is wrong with it: a value that makes no
  // sense is not taken, one out of range is taken as the nearest that is allowed.
  std::function<std::string(std::string_view value, Settings& settings)> read;
  std::function<std::optional<std::string>(const Settings& settings)> write;  // none: no value
  // For the [keys] section's: the job whose keys it gives.
  std::optional<KeyAction> action = std::nullopt;
};

// A whole number as a player may write it: digits, perhaps after a minus sign. None for
// anything else; a number too large for the type comes back as the largest.
std::optional<int64_t> ReadInteger(std::string_view value) {
  const bool negative = value.starts_with('-');
  if (negative) value.remove_prefix(1);
  const std::optional<uint64_t> digits = ParseWholeNumber(value);
  if (!digits) {
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return negative ? INT64_MIN : INT64_MAX;  // more digits than any number of ours
  }
  const auto n = static_cast<int64_t>(*digits);
  return negative ? -n : n;
}

// A key holding a whole number from `min` to `max`, kept in an int or an optional int.
template <typename T>
Key WholeNumber(std::string_view section, std::string_view name, int min, int max,
                T Settings::*member) {
  return {section, name,
          [=](std::string_view value, Settings& settings) -> std::string {
            const std::string range = std::to_string(min) + " to " + std::to_string(max);
            const std::optional<int64_t> n = ReadInteger(value);
            if (!n) {
              return std::string(name) + " must be a whole number from " + range + ", not " +
                     Quote(value);
            }
            const int64_t nearest = std::clamp<int64_t>(*n, min, max);
            settings.*member = static_cast<int>(nearest);
            if (nearest == *n) return {};
            return std::string(name) + " goes from " + range + ", so " + Quote(value) +
                   " counts as " + std::to_string(nearest);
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
  return {section, name,
          [=](std::string_view value, Settings& settings) -> std::string {
            if (value != "true" && value != "false") {
              return std::string(name) + " must be true or false, not " + Quote(value);
            }
            settings.*member = value == "true";
            return {};
          },
          [=](const Settings& settings) -> std::optional<std::string> {
            return settings.*member ? "true" : "false";
          }};
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A key of the [keys] section: the names of the keyboard's keys that do `action`, separated by
// commas, in place of its defaults. The game only reads them: the player's line stays as it is.
Key KeysOf(KeyAction action) {
  const std::string_view name = KeyActionName(action);
  return {"keys", name,
          [=](std::string_view value, Settings& settings) -> std::string {
            std::vector<KeyboardKey> keys;
            for (size_t from = 0; from <= value.size();) {
              const size_t comma = std::min(value.find(',', from), value.size());
              const std::string_view named = Trim(value.substr(from, comma - from));
              from = comma + 1;
              if (named.empty()) {
                return std::string(name) + " takes the names of keys separated by commas, not " +
                       Quote(value) + "; it keeps its keys";
              }
              const std::optional<KeyboardKey> key = KeyboardKeyNamed(named);
              if (!key) {
                return Quote(named) + " is not the name of a key; " + std::string(name) +
                       " keeps its keys";
              }
              if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
            }
            if (keys.size() > kMaxKeysEach) {
              return std::string(name) + " takes at most " + std::to_string(kMaxKeysEach) +
                     " keys; it keeps its keys";
            }
            settings.keys[static_cast<size_t>(action)] = std::move(keys);
            return {};
          },
          [](const Settings&) -> std::optional<std::string> { return std::nullopt; }, action};
}

// The game's keys, in the order a new file lists them.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> all = {
        WholeNumber("window", "scale", 1, kMaxScale, &Settings::scale),
        TrueOrFalse("window", "fullscreen", &Settings::fullscreen),
        WholeNumber("sound", "volume", 0, 100, &Settings::volume),
        TrueOrFalse("sound", "muted", &Settings::muted),
    };
    for (const KeyAction action : kKeyActions)
      all.push_back(KeysOf(action));
    return all;
  }();
  return keys;
}

// Section and key names are the same whatever their letters' case: [Sound] is [sound].
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}
std::string LowerName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

const Key* FindKey(std::string_view section, std::string_view name) {
  for (const Key& key : Keys()) {
    if (SameName(key.section, section) && SameName(key.name, name)) return &key;
  }
  return nullptr;
}

// The key of the game called `name` in some other section than `section`, if any.
const Key* KeyElsewhere(std::string_view section, std::string_view name) {
  for (const Key& key : Keys()) {
    if (!SameName(key.section, section) && SameName(key.name, name)) return &key;
  }
  return nullptr;
}

bool IsOurSection(std::string_view section) {
  for (const Key& key : Keys()) {
    if (SameName(key.section, section)) return true;
  }
  return false;
}

// Where a comment starts in what follows a header or an `=`: at a # or ; that begins it or
// comes after a space or a tab (`scale = 2 # two`). npos when there is none.
size_t CommentStart(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if ((text[at] == '#' || text[at] == ';') &&
        (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t')) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Notepad's "UTF-8 with BOM" puts these bytes before the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of a settings file, as the reader and the writer both see it.
struct Line {
  enum class Kind { kComment, kHeader, kBadHeader, kEntry, kNonsense };
  std::string_view text;  // as written, without its line ending
  // "\n" or "\r\n"; on a last line without an LF, a lone "\r" or nothing.
  std::string_view ending;
  Kind kind = Kind::kComment;
  // A header's name, or the section an entry is in: nothing under a header that makes no
  // sense (its lines belong to no section anyone can tell), "" above the first header.
  std::optional<std::string_view> section;
  std::string_view name;
  std::string_view value;
  // What follows an entry's value on its line: the spaces before a comment and the comment.
  std::string_view comment;
};

// The file's lines; a byte-order mark before the first is no part of it.
std::vector<Line> SplitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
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
      // A header may have a comment after it: `[window] # mine`.
      const size_t close = content.find(']');
      const std::string_view after =
          close == std::string_view::npos ? std::string_view() : Trim(content.substr(close + 1));
      if (close != std::string_view::npos &&
          (after.empty() || after.front() == '#' || after.front() == ';')) {
        line.kind = Line::Kind::kHeader;
        section = Trim(content.substr(1, close - 1));
      } else {
        line.kind = Line::Kind::kBadHeader;
        section.reset();
      }
      line.section = section;
    } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
      line.kind = Line::Kind::kEntry;
      line.section = section;
      line.name = Trim(content.substr(0, equals));
      const std::string_view rest = content.substr(equals + 1);
      const size_t comment = CommentStart(rest);
      line.value = Trim(rest.substr(0, comment));
      if (comment != std::string_view::npos) {
        // From just after the value (or the = when there is none) to the end of the line.
        const size_t value_end =
            line.value.empty()
                ? 0
                : static_cast<size_t>(line.value.data() - rest.data()) + line.value.size();
        line.comment = rest.substr(value_end);
      }
    } else {
      line.kind = Line::Kind::kNonsense;
    }
    lines.push_back(line);
  }
  return lines;
}

// A key the [keys] section gives two jobs does the one given first in the file; the later line
// loses it, with a word, and a job left with no key keeps its defaults.
void ForbidKeysBoundTwice(ParsedSettings& result, const std::array<int, kKeyActionCount>& lines) {
  std::vector<KeyAction> by_line;
  for (const KeyAction action : kKeyActions) {
    if (lines[static_cast<size_t>(action)] != 0) by_line.push_back(action);
  }
  std::stable_sort(by_line.begin(), by_line.end(), [&](KeyAction a, KeyAction b) {
    return lines[static_cast<size_t>(a)] < lines[static_cast<size_t>(b)];
  });
  ChosenKeys& chosen = result.settings.keys;
  bool any = false;
  for (size_t later = 1; later < by_line.size(); ++later) {
    const auto index = static_cast<size_t>(by_line[later]);
    std::vector<KeyboardKey>& keys = *chosen[index];
    // One word for the line, however many of its keys were taken before it.
    std::string lost;
    for (size_t earlier = 0; earlier < later; ++earlier) {
      // A line that lost all its keys to others holds none.
      const std::optional<std::vector<KeyboardKey>>& held =
          chosen[static_cast<size_t>(by_line[earlier])];
      if (!held) continue;
      const std::vector<KeyboardKey>& taken = *held;
      std::erase_if(keys, [&](KeyboardKey key) {
        if (std::find(taken.begin(), taken.end(), key) == taken.end()) return false;
        if (!lost.empty()) lost += ", ";
        lost += Quote(KeyboardKeyName(key)) + " is " +
                std::string(KeyActionName(by_line[earlier])) + "'s key already (line " +
                std::to_string(lines[static_cast<size_t>(by_line[earlier])]) + ")";
        return true;
      });
    }
    if (!lost.empty()) {
      result.problems.push_back({lines[index], std::move(lost)});
      any = true;
    }
    if (keys.empty()) chosen[index].reset();
  }
  if (any) {
    std::stable_sort(
        result.problems.begin(), result.problems.end(),
        [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
  }
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings result;
  int number = 0;
  // The line that gave each job its keys, as far as one did.
  std::array<int, kKeyActionCount> keys_line{};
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
        // A key given again overrides what came before it, as in most such files: a line
        // added at the end wins.
        const Key* key = FindKey(*line.section, line.name);
        if (key == nullptr) {
          // Someone else's key, a newer version's, stays unread and unremarked; one of ours
          // in the wrong place is a slip worth a word.
          const Key* elsewhere = KeyElsewhere(*line.section, line.name);
          if (elsewhere != nullptr && (line.section->empty() || IsOurSection(*line.section))) {
            problem(Quote(line.name) + " belongs in the [" + std::string(elsewhere->section) +
                    "] section");
          }
        } else if (std::string what = key->read(line.value, result.settings); !what.empty()) {
          problem(std::move(what));
        } else if (key->action) {
          keys_line[static_cast<size_t>(*key->action)] = number;
        }
        break;
      }
    }
  }
  ForbidKeysBoundTwice(result, keys_line);
  return result;
}

std::string UpdateSettingsText(std::string_view text, const Settings& settings,
                               std::string_view new_line) {
  const std::vector<Line> lines = SplitLines(text);
  // New lines end as the file's lines do: as the first that ends with an LF does, or with
  // CRLF after a last line that ends with a lone CR; in a file with no line end at all, as
  // this system's text files do.
  std::string ending(new_line);
  const auto with_lf = std::find_if(lines.begin(), lines.end(),
                                    [](const Line& l) { return l.ending.ends_with('\n'); });
  if (with_lf != lines.end()) {
    ending = with_lf->ending;
  } else if (!lines.empty() && lines.back().ending == "\r") {
    ending = "\r\n";
  }

  // The line of each of the game's keys that counts: the last that gives it.
  std::map<const Key*, size_t> counting;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::Kind::kEntry && lines[i].section) {
      if (const Key* key = FindKey(*lines[i].section, lines[i].name)) counting[key] = i;
    }
  }

  struct Piece {
    std::string text;
    std::string ending;
  };
  std::vector<Piece> out;
  std::map<const Key*, bool> written;
  // The last line of each section seen (its header or its last entry), by the section's name
  // in small letters: where its missing keys go.
  std::map<std::string, size_t> section_end;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    out.push_back({std::string(line.text), std::string(line.ending)});
    if (line.kind == Line::Kind::kEntry && line.section) {
      if (const Key* key = FindKey(*line.section, line.name);
          key != nullptr && counting[key] == i) {
        if (const std::optional<std::string> value = key->write(settings)) {
          // The name as the player spelt it, and their comment after the value (set off by a
          // space, which `scale =# none` had not needed before a value).
          const bool spaced =
              line.comment.empty() || line.comment.front() == ' ' || line.comment.front() == '\t';
          out.back().text = std::string(line.name) + " = " + *value + (spaced ? "" : " ") +
                            std::string(line.comment);
        }
        written[key] = true;
      }
    }
    if ((line.kind == Line::Kind::kEntry || line.kind == Line::Kind::kHeader) && line.section) {
      section_end[LowerName(*line.section)] = out.size() - 1;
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
    if (const auto end = section_end.find(std::string(key.section)); end != section_end.end()) {
      after[end->second].push_back(std::move(entry));
      continue;
    }
    if (new_sections.empty() || new_sections.back().first != key.section) {
      new_sections.push_back({key.section, {}});
    }
    new_sections.back().second.push_back(std::move(entry));
  }

  // A byte-order mark stays where it was.
  std::string result(text.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  bool any = false;         // a line has been put
  bool last_blank = false;  // the last line put is blank (or white space)
  auto put = [&](const std::string& line, const std::string& line_ending) {
    result += line;
    result += line_ending;
    any = true;
    last_blank = Trim(line).empty();
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const bool more = i + 1 < out.size() || after.contains(i) || !new_sections.empty();
    // A last line without an LF gets one when more lines follow it (after a CR, should the
    // line itself end with one, so that it reads as it did).
    std::string line_ending = out[i].ending;
    if (more && !line_ending.ends_with('\n')) {
      line_ending = out[i].text.ends_with('\r') && ending == "\n" ? "\r\n" : ending;
    }
    put(out[i].text, line_ending);
    if (const auto extra = after.find(i); extra != after.end()) {
      for (const std::string& entry : extra->second)
        put(entry, ending);
    }
  }
  for (const auto& [section, entries] : new_sections) {
    // Each new section is set off by a blank line from what comes before it.
    if (any && !last_blank) put("", ending);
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
    loaded.unreadable = true;
    loaded.warnings.push_back("ignoring " + Quote(path, kQuoteAll) + ": " + file.failure +
                              "; it stays as it is, and the choices made in this run will not "
                              "be saved");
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

SaveResult SaveSettings(const std::string& path, const Settings& settings, WriteFunction write) {
  if (path.empty()) {
    return {"cannot save the settings: there is no home directory to keep them in", {}};
  }
  // What the file holds now, the player's edits and a newer version's keys included.
  const Replacement replaced = ReplaceSettingsFile(
      path, [&settings](std::string_view now) { return UpdateSettingsText(now, settings); }, write);
  SaveResult result;
  if (!replaced.failure.empty()) {
    result.failure =
        "cannot save the settings to " + Quote(path, kQuoteAll) + ": " + replaced.failure;
  }
  result.warning = replaced.warning;
  return result;
}

LoadedSettings SettingsKeeper::Load() {
  LoadedSettings loaded = LoadSettings(path_);
  // Its warning said that nothing will be saved: a save that fails for it says nothing more.
  if (loaded.unreadable) warned_ = true;
  return loaded;
}

std::string SettingsKeeper::Save(const Settings& settings) {
  const SaveResult saved = SaveSettings(path_, settings);
  if (!saved.failure.empty()) {
    if (warned_) return {};
    warned_ = true;
    return saved.failure;
  }
  if (saved.warning.empty() || warned_of_a_save_) return {};
  warned_of_a_save_ = true;
  return saved.warning;
}

}  // namespace vorlimba::app
