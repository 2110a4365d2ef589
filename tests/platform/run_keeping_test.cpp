// Which kept games stay in the runs folder: the last fifty, every ending, a cap on the bytes;
// and the session's log that the games' recordings are written from.
#include "platform/run_keeping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recorder.h"
#include "platform/session_log.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

// The run started on day `day` of 2027 (at noon; the days go on past the month's end as the
// stamps' order does), perhaps the `n`th of its second, perhaps an ending.
std::string Day(int day, bool ending = false, int n = 1) {
  std::tm when{};
  when.tm_year = 127;
  when.tm_mon = day / 28;
  when.tm_mday = 1 + day % 28;
  when.tm_hour = 12;
  return RunName(when, n, ending);
}

std::vector<KeptRun> Days(int from, int to, uint64_t bytes = 100) {
  std::vector<KeptRun> runs;
  for (int day = from; day <= to; ++day)
    runs.push_back({Day(day), bytes});
  return runs;
}

TEST(RunKeeping, DropsAllButTheLastGamesAndTheEndingsThenTheOldestOverTheCap) {
  struct Case {
    const char* what;
    std::vector<KeptRun> kept;
    size_t games;
    uint64_t cap;
    std::vector<std::string> drop;
  };
  std::vector<KeptRun> with_ending = Days(1, 51);
  with_ending[0].name = Day(1, true);
  std::vector<KeptRun> two_endings = Days(1, 6);
  two_endings[0].name = Day(1, true);
  two_endings[2].name = Day(3, true);
  std::vector<KeptRun> big_endings = {
      {Day(1, true), 400}, {Day(2, true), 400}, {Day(3), 100}, {Day(4, true), 400}, {Day(5), 100}};
  std::vector<KeptRun> same_second = {
      {Day(1, false, 1), 1}, {Day(1, false, 10), 1}, {Day(1, false, 9), 1}, {Day(1, true, 2), 1}};
  std::vector<KeptRun> not_runs = Days(1, 3);
  not_runs.push_back({"notes.txt", 1});
  not_runs.push_back({"vorlimba-20270101-120000.gif", 1});
  not_runs.push_back({"vorlimba-2027011-120000.keys", 1});
  not_runs.push_back({"vorlimba-20270101-120000-1.keys", 1});
  not_runs.push_back({"vorlimba-20270101-120000-02.keys", 1});
  not_runs.push_back({".vorlimba-0badcafe.keys.part", 1});
  const Case cases[] = {
      {"fifty games: all stay", Days(1, 50), 50, 1 << 20, {}},
      {"the 51st game drops the oldest", Days(1, 51), 50, 1 << 20, {Day(1)}},
      {"an ending stays past the last fifty", with_ending, 50, 1 << 20, {}},
      {"seventy games drop twenty", Days(1, 70), 50, 1 << 20,
       [] {
         std::vector<std::string> names;
         for (int day = 1; day <= 20; ++day)
           names.push_back(Day(day));
         return names;
       }()},
      {"over the cap the oldest plain games go first, endings kept",
       two_endings,
       50,
       300,
       {Day(2), Day(4), Day(5)}},
      {"endings alone over the cap: the oldest endings go too",
       big_endings,
       50,
       500,
       {Day(1, true), Day(2, true), Day(3)}},
      {"the newest alone over the cap goes",
       {{Day(1), 10}, {Day(2), 1000}},
       50,
       500,
       {Day(1), Day(2)}},
      {"in one second, -10 is newer than -9",
       same_second,
       1,
       1 << 20,
       {Day(1, false, 1), Day(1, false, 9)}},
      {"names that are not runs are never dropped nor counted", not_runs, 2, 1 << 20, {Day(1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunsToDrop(c.kept, c.games, c.cap), c.drop) << c.what;
  }
}

TEST(RunKeeping, NamesTellTheStartAndTheEnding) {
  std::tm when{};
  when.tm_year = 127;
  when.tm_mon = 0;
  when.tm_mday = 1;
  when.tm_hour = 3;
  when.tm_min = 15;
  when.tm_sec = 7;
  EXPECT_EQ(RunName(when, 1, false), "vorlimba-20270101-031507.keys");
  EXPECT_EQ(RunName(when, 2, true), "vorlimba-20270101-031507-2-ending.keys");
  const auto parsed = ParseRunName("vorlimba-20270101-031507-2-ending.keys");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->stamp, "20270101-031507");
  EXPECT_EQ(parsed->n, 2);
  EXPECT_TRUE(parsed->ending);
  EXPECT_EQ(NewestRun({"a.keys", Day(3), Day(3, true, 2), Day(2)}), Day(3, true, 2));
  EXPECT_EQ(NewestRun({"a.keys"}), std::nullopt);
}

TEST(SessionLog, GivesTheRecordersLinesUpToAnIterationInWholePieces) {
  // Every kind of line, over iterations far apart and close together, as the recorder hears
  // them: the log gives back what the recording's file holds.
  MemorySink sink;
  SessionLog log;
  Recorder recorder(&sink, &log);
  const Key keys[] = {Key::Return, Key::Left, Key::Right, Key::Space};
  uint64_t iteration = 0;
  for (int n = 0; n < 20000; ++n) {
    iteration += static_cast<uint64_t>(n % 7 == 0 ? n * 13 : n % 3);
    recorder.BeginPump(iteration);
    recorder.KeyChanged(keys[n % 4], n % 2 == 0);
    if (n % 5 == 0) recorder.Ticked();
    if (n == 19999) recorder.Closed();
    recorder.EndPump();
  }
  std::string all;
  size_t largest = 0;
  ASSERT_TRUE(log.Lines(UINT64_MAX, true, [&](std::string_view piece) {
    EXPECT_TRUE(piece.ends_with('\n'));
    largest = std::max(largest, piece.size());
    all += piece;
    return true;
  }));
  EXPECT_EQ(all, sink.text());
  EXPECT_LE(largest, SessionLog::kPieceBytes);
  EXPECT_GT(all.size(), 4 * SessionLog::kPieceBytes);
  // Compact: a few bytes an event, against a line of 15 or more.
  EXPECT_LT(log.bytes() * 4, all.size());

  // Up to an iteration, and without the close: a prefix of the file's lines.
  const uint64_t middle = iteration / 2;
  std::string part;
  log.Lines(middle, false, [&](std::string_view piece) {
    part += piece;
    return true;
  });
  const std::string text = sink.text();
  size_t cut = 0;
  while (cut < text.size() && std::stoull(text.substr(cut)) <= middle)
    cut = text.find('\n', cut) + 1;
  EXPECT_EQ(part, text.substr(0, cut));
  std::string without_close;
  log.Lines(UINT64_MAX, false, [&](std::string_view piece) {
    without_close += piece;
    return true;
  });
  EXPECT_EQ(without_close + std::to_string(iteration) + " close\n", text);
  // A reader that gives up stops it at once.
  int pieces = 0;
  EXPECT_FALSE(log.Lines(UINT64_MAX, true, [&](std::string_view) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
}

TEST(SessionLog, TakesNothingMoreOnceFull) {
  SessionLog log;
  size_t added = 0;
  while (log.AddTick(added))
    ++added;
  EXPECT_TRUE(log.full());
  EXPECT_LE(log.held(), SessionLog::kMaxBytes + 16 * 1024);
  EXPECT_FALSE(log.AddKey(added, Key::Left, true));
  EXPECT_EQ(log.events(), added);
  // Its lines stop at the last event it took.
  std::string last;
  log.Lines(UINT64_MAX, true, [&](std::string_view piece) {
    last = std::string(piece.substr(piece.rfind('\n', piece.size() - 2) + 1));
    return true;
  });
  EXPECT_EQ(last, std::to_string(added - 1) + " tick\n");
}

}  // namespace
}  // namespace vorlimba::testing
