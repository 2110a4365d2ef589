/*
 * Builds and reads the file names of kept games, and decides from names and sizes which games go.
 * RunName and ParseRunName are two halves of one format, so a change to either needs the other.
 * RunsToDrop and NewestRun order runs by the parsed name alone, never by file times, and pass over
 * names that do not parse. Nothing here touches the disk: the caller gets names back and acts on
 * them.
 */
#include "platform/run_keeping.h"

#include <algorithm>
#include <cstdio>

namespace vorlimba {

namespace {

constexpr std::string_view kPrefix = "vorlimba-";
constexpr std::string_view kExtension = ".keys";
static_assert(kExtension.substr(1) == kRunExtension);
constexpr std::string_view kEnding = "-ending";

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Newest first: by the second the game started, then by its number in that second.
bool Newer(const RunNameParts& a, const RunNameParts& b) {
  // Stamps have a fixed width with the largest unit first, so comparing them as text compares them
  // by time.
  return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
}

}  // namespace

std::string RunName(const std::tm& started, int n, bool ending) {
  char stamp[32];
  // std::tm counts years from 1900 and months from 0, hence the additions.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", started.tm_year + 1900,
                started.tm_mon + 1, started.tm_mday, started.tm_hour, started.tm_min,
                started.tm_sec);
  std::string name = std::string(kPrefix) + stamp;
  if (n > 1) name.append("-").append(std::to_string(n));
  if (ending) name.append(kEnding);
  return name.append(kExtension);
}

std::optional<RunNameParts> ParseRunName(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kExtension)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kExtension.size());
  RunNameParts parts;
  // The ending mark comes off before the number is read, because RunName puts it after the number.
  if (name.ends_with(kEnding)) {
    parts.ending = true;
    name.remove_suffix(kEnding.size());
  }
  // YYYYMMDD-HHMMSS, then perhaps -N with N from 2 on, written without leading zeros.
  constexpr size_t kStamp = 15;
  if (name.size() < kStamp || !AllDigits(name.substr(0, 8)) || name[8] != '-' ||
      !AllDigits(name.substr(9, 6))) {
    return std::nullopt;
  }
  parts.stamp = std::string(name.substr(0, kStamp));
  name.remove_prefix(kStamp);
  if (!name.empty()) {
    if (name[0] != '-') return std::nullopt;
    const std::string_view number = name.substr(1);
    // Six digits at most keep std::stoi within int, so it cannot throw here.
    if (!AllDigits(number) || number[0] == '0' || number.size() > 6) return std::nullopt;
    parts.n = std::stoi(std::string(number));
    if (parts.n < 2) return std::nullopt;
  }
  return parts;
}

std::vector<std::string> RunsToDrop(const std::vector<KeptRun>& kept, size_t games, uint64_t cap) {
  struct Run {
    RunNameParts parts;
    // Points into `kept`, which stays unchanged for the whole call, so sorting `runs` leaves it
    // valid.
    const KeptRun* run;
    bool stays;
  };
  std::vector<Run> runs;
  for (const KeptRun& run : kept) {
    if (std::optional<RunNameParts> parts = ParseRunName(run.name))
      runs.push_back({std::move(*parts), &run, true});
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return Newer(b.parts, a.parts); });  // oldest first
  uint64_t total = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // With 5 runs and `games` 2, index 3 gives 5 - 3 = 2 and stays, while index 2 gives 3 and
    // stays only if it reached the ending.
    const bool among_last = runs.size() - i <= games;
    runs[i].stays = among_last || runs[i].parts.ending;
    if (runs[i].stays) total += runs[i].run->bytes;
  }
  // Over the cap: the oldest that did not reach the ending go first, then the oldest endings;
  // the newest is the last to be looked at.
  for (const bool endings : {false, true}) {
    // The bound i + 1 leaves out the newest run, and the loop stops as soon as the total fits.
    for (size_t i = 0; i + 1 < runs.size() && total > cap; ++i) {
      if (!runs[i].stays || runs[i].parts.ending != endings) continue;
      runs[i].stays = false;
      total -= runs[i].run->bytes;
    }
  }
  // If the total is still over the cap, every older run is already gone, so the newest is too big
  // by itself.
  if (!runs.empty() && total > cap && runs.back().stays) runs.back().stays = false;
  std::vector<std::string> drop;
  for (const Run& run : runs) {
    if (!run.stays) drop.push_back(run.run->name);
  }
  return drop;
}

std::optional<std::string> NewestRun(const std::vector<std::string>& names) {
  std::optional<std::string> newest;
  std::optional<RunNameParts> newest_parts;
  for (const std::string& name : names) {
    std::optional<RunNameParts> parts = ParseRunName(name);
    if (parts && (!newest_parts || Newer(*parts, *newest_parts))) {
      newest = name;
      newest_parts = std::move(parts);
    }
  }
  return newest;
}

}  // namespace vorlimba
