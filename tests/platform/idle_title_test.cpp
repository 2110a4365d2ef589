// The idle title: its passes repeat themselves, so a window with nothing new to show sleeps
// until an event comes, and the timer's ticks that came due meanwhile still each come at a
// pass of their own, as they would have on a title that never slept.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/recorder.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

int ticks_run = 0;
void CountTick() {
  ++ticks_run;
}

// A window whose pumps' waits each take the next of `sleeps` when there is one: that long on
// its clock, and whether it skipped the title's repeats meanwhile (the idle title's sleep) or
// was only held up (a window dragged about). Without one, it waits as the pacing asks.
class SleepyWindow : public QueuedWindow {
 public:
  struct Slept {
    uint32_t ms;
    bool idle;
  };
  bool PaceWait(const Core&, uint32_t ms) override {
    if (sleeps.empty()) {
      Sleep(ms);
      return false;
    }
    const Slept slept = sleeps.front();
    sleeps.pop_front();
    clock += slept.ms;
    return slept.idle;
  }
  std::deque<Slept> sleeps;
};

// The title sleeps 3.5 s from the window's load, and the key that wakes it is Return; then it
// pumps every 16 ms past the next tick. Slept idle, the three ticks due meanwhile come at three
// pumps before the key's, and the timer keeps its phase; held up, the one pump after the gap
// has one tick, as any pump does. Both on either side of the clock's wrap.
TEST(IdleTitle, TheTicksItSleptThroughEachComeAtAPumpOfTheirOwn) {
  struct Case {
    bool idle;
    uint32_t start;
    std::vector<std::string> recorded;
    int ticks;
  };
  const Case cases[] = {
      {true, 0, {"1 tick\n", "2 tick\n", "3 tick\n", "4 Return down\n", "36 tick\n"}, 4},
      {true,
       4294967295u - 1200,
       {"1 tick\n", "2 tick\n", "3 tick\n", "4 Return down\n", "36 tick\n"},
       4},
      {false, 0, {"1 Return down\n1 tick\n", "33 tick\n"}, 2},
      {false, 4294967295u - 1200, {"1 Return down\n1 tick\n", "33 tick\n"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.idle ? "slept idle" : "held up") << ", from " << c.start);
    SleepyWindow window;
    window.clock = c.start;
    window.sleeps.push_back({3500, c.idle});
    window.queued.push_back([](QueuedWindow&, Keyboard&, Delivery&) {});  // at load
    window.queued.push_back(
        [](QueuedWindow&, Keyboard& keys, Delivery&) { keys.Physical(PhysicalKey::Return, true); });
    MemorySink sink;
    Recorder recorder(sink);
    Core core(window, CountTick);
    core.set_recorder(&recorder);
    InstallCore(core);
    ticks_run = 0;
    core.ShowMainForm();
    while (window.clock - c.start < 4100)
      core.Pump();
    EXPECT_EQ(sink.writes, c.recorded);
    EXPECT_EQ(ticks_run, c.ticks);
  }
}

// The sleep ends for the note over the title when it goes, and otherwise lasts up to an hour:
// the clock never wraps past the timer's next tick meanwhile.
TEST(IdleTitle, SleepsUntilTheNoteGoesOrForAnHour) {
  for (uint32_t start : {0u, 4294967295u - 700}) {
    SCOPED_TRACE(start);
    QueuedWindow window;
    window.clock = start;
    Core core(window, nullptr);
    EXPECT_EQ(core.UntilDue(start + 100), Core::kIdleMaxMs);
    window.clock = start + 100;
    core.ShowNote("saved");  // for two seconds
    EXPECT_EQ(core.UntilDue(start + 300), Core::kNoteMs - 200);
  }
}

}  // namespace
}  // namespace vorlimba::testing
