// Which of the games kept in the player's runs folder (or the page's storage) stay: the last
// kKeptGames of them and every one that reached the ending, never more than kKeptRunsBytes in
// all. One rule for every front end, so each keeps the same runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlimba {

inline constexpr size_t kKeptGames = 50;
inline constexpr uint64_t kKeptRunsBytes = uint64_t{64} << 20;

// A kept game's file name, which tells when the game started and whether it reached the
// ending: vorlimba-YYYYMMDD-HHMMSS.keys, then -2, -3, ... for more games started in that second
// (as screenshots are named), and -ending before the extension for a game that reached it:
// vorlimba-20270101-031500-2-ending.keys.
std::string RunName(const std::tm& started, int n, bool ending);
// The end of a kept game's file name, without its dot.
inline constexpr std::string_view kRunExtension = "keys";

struct RunNameParts {
  std::string stamp;  // YYYYMMDD-HHMMSS
  int n = 1;          // 1 for the first game of that second
  bool ending = false;
};
// What `name` tells, when it is a name RunName gives.
std::optional<RunNameParts> ParseRunName(std::string_view name);

struct KeptRun {
  std::string name;
  uint64_t bytes = 0;
};

// The runs of `kept` (by name; names RunName does not give are left out of it all) that go:
// all but the newest `games` and the ones that reached the ending; then, while the rest take
// more than `cap` bytes, the oldest of those that did not reach the ending, then the oldest
// endings. The newest run stays as long as it fits by itself. Oldest first.
std::vector<std::string> RunsToDrop(const std::vector<KeptRun>& kept, size_t games = kKeptGames,
                                    uint64_t cap = kKeptRunsBytes);

// The newest name of `names` that RunName gives, or nothing.
std::optional<std::string> NewestRun(const std::vector<std::string>& names);

}  // namespace vorlimba
