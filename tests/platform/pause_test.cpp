// The pause and the help card: the platform holds the game still, and the game cannot tell.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/recorder.h"
#include "platform/window/overlay.h"
#include "queued_events.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

// Hears when the game is held still, as the sound does.
struct HeldObserver : PassObserver {
  void FrameShown(uint64_t, uint32_t) override {}
  void Held(bool held) override { heard.push_back(held); }
  std::vector<bool> heard;
};

// The core with a recorder and an observer that hears the holds, its window's clock at
// `start_clock`.
struct Rig : CoreRig {
  explicit Rig(uint32_t start_clock, bool playing = true) : CoreRig(playing) {
    window.clock = start_clock;
    core.set_pass_observer(&observer);
    InstallCore(core);
  }

  HeldObserver observer;
};

// The same game played twice, with the same keys at the same passes, once with a long pause
// in the middle: the recordings and the game's clock at every pass are the same, whether or
// not the backend's clock wraps during the pause.
TEST(Pause, TheGameCannotTellItWasPaused) {
  struct Case {
    uint32_t start;
    const char* what;
  };
  const Case cases[] = {
      {0, "a clock far from the wrap"},
      {4294967295u - 1200, "a clock that wraps during the pause"},
      {4294967295u - 3200, "a clock that wraps just after it"},
  };
  // What the player does at each pass: keys, and timer ticks as the seconds go by.
  const std::map<int, std::vector<QueuedWindow::Events>> keys_at = {
      {3, {Physical(PhysicalKey::Left, true)}},
      {9, {Physical(PhysicalKey::Left, false), Physical(PhysicalKey::Space, true)}},
      {10, {Physical(PhysicalKey::Space, false)}},
      {31, {Physical(PhysicalKey::Right, true)}},
      {33, {Physical(PhysicalKey::Right, false)}},
  };
  constexpr int kPauseAt = 17;
  constexpr int kPasses = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string recordings[2];
    std::vector<uint32_t> game_clocks[2];
    std::vector<uint32_t> ticks_due[2];
    for (int paused = 0; paused < 2; ++paused) {
      Rig rig(c.start);
      rig.window.queued.push_back(Nothing());  // the load
      rig.core.ShowMainForm();
      for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<QueuedWindow::Events> events;
        if (auto found = keys_at.find(pass); found != keys_at.end()) events = found->second;
        if (paused == 1 && pass == kPauseAt) {
          events.push_back(Press(PlatformKey::Pause));
          rig.window.queued.push_back([events](QueuedWindow& w, Keyboard& k, Delivery& d) {
            for (const auto& e : events)
              e(w, k, d);
          });
          rig.window.queued.push_back(Wait(2500));
          rig.window.queued.push_back(Wait(777));
          rig.window.queued.push_back([](QueuedWindow& w, Keyboard& k, Delivery&) {
            w.clock += 3;
            k.PlatformPress(PlatformKey::Pause);
          });
        } else {
          rig.window.queued.push_back([events](QueuedWindow& w, Keyboard& k, Delivery& d) {
            for (const auto& e : events)
              e(w, k, d);
          });
        }
        rig.Pass();
        game_clocks[paused].push_back(rig.core.Now());
        ticks_due[paused].push_back(rig.core.timer().due() - rig.window.clock);
      }
      EXPECT_EQ(rig.window.waits, paused == 1 ? 3 : 0);
      // With nothing due, a pause waits for the player however long it takes.
      for (uint32_t ms : rig.window.wait_times)
        EXPECT_EQ(ms, Backend::kNoTimeout);
      recordings[paused] = rig.sink.text();
    }
    EXPECT_EQ(recordings[0], recordings[1]);
    EXPECT_NE(recordings[0].find("tick"), std::string::npos) << "the run is long enough to tick";
    EXPECT_EQ(game_clocks[0], game_clocks[1]);
    EXPECT_EQ(ticks_due[0], ticks_due[1]) << "the next tick is as far off after the pause";
  }
}

// A pause that holds the timer and the pacing pushes them on by its length, across the clock's
// wrap too.
TEST(Pause, HoldsTheTimerAndThePacingByItsLength) {
  SecondTimer timer;
  timer.Start(4294966000u);  // due at 4294967000
  EXPECT_FALSE(timer.Poll(4294966900u));
  timer.Delay(1500);  // paused 1.5 s: now due at 1204, past the wrap
  EXPECT_FALSE(timer.Poll(4294967100u));
  EXPECT_FALSE(timer.Poll(1203));
  EXPECT_TRUE(timer.Poll(1204));
  EXPECT_FALSE(timer.Poll(2203));
  EXPECT_TRUE(timer.Poll(2204)) << "the phase is the one after the pause";

  PresentThrottle throttle;
  throttle.Presented(4294967290u);
  throttle.Delay(3000);  // the last frame is as young after the pause as before it
  EXPECT_EQ(throttle.WaitBefore(4294967290u + 3000u + 10u), 6u);
}

// At the end of a pause the game sees the keys then held as just pressed; what was pressed and
// let go during it is forgotten.
TEST(Pause, KeysHeldAtItsEndAreSeenAsJustPressed) {
  Rig rig(1000);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Physical(PhysicalKey::Left, true));  // iteration 1
  q.push_back(Physical(PhysicalKey::Space, true));
  rig.Pass();
  rig.Pass();
  rig.core.keys().QueryDown(Key::Left);
  rig.core.keys().QueryDown(Key::Space);
  q.push_back(Press(PlatformKey::Pause));            // the pump of iteration 3 pauses
  q.push_back(Physical(PhysicalKey::Space, false));  // let go during the pause
  q.push_back([](QueuedWindow&, Keyboard& keys, Delivery&) {
    keys.PlatformPress(PlatformKey::Down);     // the menu's Volume, which this core has not
    keys.Physical(PhysicalKey::Return, true);  // tapped during the pause
    keys.Physical(PhysicalKey::Return, false);
    keys.Physical(PhysicalKey::Right, true);  // pressed during it, and still held
  });
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.waits, 3);
  Keyboard& keys = rig.core.keys();
  EXPECT_TRUE(keys.QueryDown(Key::Left)) << "held through the pause: pressed again";
  EXPECT_TRUE(keys.QueryHeld(Key::Right));
  EXPECT_FALSE(keys.QueryDown(Key::Space)) << "let go during the pause";
  EXPECT_FALSE(keys.QueryDown(Key::Return)) << "tapped during the pause";
  EXPECT_EQ(rig.sink.text(), "1 Left down\n2 Space down\n3 Left down\n3 Right down\n3 Space up\n");
  // The keys' own releases, when they come, are ordinary.
  q.push_back(Physical(PhysicalKey::Left, false));
  rig.Pass();
  EXPECT_FALSE(keys.QueryHeld(Key::Left));
}

// Keys held while the focus was away went up as it went, and the window hears of no key going
// down as it comes back: the keys the system holds as the game goes on are the ones held.
TEST(Pause, KeysHeldThroughALostFocusAreReadFromTheSystem) {
  Rig rig(1000);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Physical(PhysicalKey::Left, true));  // iteration 1
  q.push_back([](QueuedWindow&, Keyboard& keys, Delivery&) {
    keys.Physical(PhysicalKey::Space, true);
    keys.Physical(PhysicalKey::Return, true);
  });
  rig.Pass();
  rig.Pass();
  for (Key key : {Key::Left, Key::Space, Key::Return})
    rig.core.keys().QueryDown(key);
  q.push_back([](QueuedWindow&, Keyboard& keys, Delivery&) { keys.LoseFocus(); });  // pauses
  q.push_back([](QueuedWindow& w, Keyboard& keys, Delivery&) {
    // Return was let go elsewhere; Space and Left are still held as P goes on.
    w.system_keys = {PhysicalKey::Space, PhysicalKey::Left};
    keys.PlatformPress(PlatformKey::Pause);
  });
  rig.Pass();
  ASSERT_EQ(rig.window.cards, (std::vector<Card>{Card::Paused, Card::None}));
  Keyboard& keys = rig.core.keys();
  EXPECT_TRUE(keys.QueryHeld(Key::Space));
  EXPECT_TRUE(keys.QueryHeld(Key::Left));
  EXPECT_FALSE(keys.QueryDown(Key::Return));
  EXPECT_EQ(rig.sink.text(),
            "1 Left down\n2 Space down\n2 Return down\n"
            "3 Return up\n3 Left up\n3 Space up\n3 Left down\n3 Space down\n");
}

// The card shows in the pump that took the key, before the pass observer hears of the hold
// (the sound's fade, which may take a while).
TEST(Pause, TheCardShowsBeforeTheHoldIsHeard) {
  Rig rig(1000);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  std::vector<std::string> order;
  rig.window.on_overlay = [&] {
    order.push_back("card " + std::to_string(rig.window.cards.size()));
  };
  struct Heard : PassObserver {
    std::vector<std::string>* order;
    void FrameShown(uint64_t, uint32_t) override {}
    void Held(bool held) override { order->push_back(held ? "held" : "goes on"); }
  } heard;
  heard.order = &order;
  rig.core.set_pass_observer(&heard);
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(order, (std::vector<std::string>{"card 1", "held", "card 2", "goes on"}));
}

TEST(Pause, OnlyAGameIsPausedAndStartIsReturnOnTheTitle) {
  struct Case {
    const char* what;
    bool playing;
    QueuedWindow::Events event;
    int waits;            // a pause ended by the test's own Pause press waits once
    bool return_pressed;  // the game saw Return go down
  };
  const Case cases[] = {
      {"P on the title", false, Press(PlatformKey::Pause), 0, false},
      {"a lost focus on the title", false,
       [](QueuedWindow&, Keyboard& k, Delivery&) { k.LoseFocus(); }, 0, false},
      {"Start on the title", false, Physical(PhysicalKey::PadStart, true), 0, true},
      {"P in a game", true, Press(PlatformKey::Pause), 1, false},
      {"a lost focus in a game", true, [](QueuedWindow&, Keyboard& k, Delivery&) { k.LoseFocus(); },
       1, false},
      {"Start in a game", true, Physical(PhysicalKey::PadStart, true), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0, c.playing);
    rig.window.queued.push_back(Nothing());
    rig.core.ShowMainForm();
    rig.window.queued.push_back(c.event);
    if (c.waits > 0) rig.window.queued.push_back(Press(PlatformKey::Pause));
    rig.Pass();
    EXPECT_EQ(rig.window.waits, c.waits);
    EXPECT_EQ(rig.core.keys().QueryDown(Key::Return), c.return_pressed);
    EXPECT_FALSE(rig.core.paused());
  }
}

TEST(Pause, StartHeldFromTheTitleIntoAGameLetsGoOfReturnWhenReleased) {
  Rig rig(0, false);
  rig.window.queued.push_back(Physical(PhysicalKey::PadStart, true));
  rig.core.ShowMainForm();
  game_on = true;  // the press started a game
  rig.window.queued.push_back(Physical(PhysicalKey::PadStart, false));
  rig.Pass();
  EXPECT_FALSE(rig.core.keys().QueryHeld(Key::Return));
  EXPECT_EQ(rig.window.waits, 0);
}

// On the title, F1 shows the help card; the key that closes it never reaches the game, not
// even by its auto-repeat, until it is let go and pressed anew.
TEST(HelpCard, TheKeyThatClosesItOnTheTitleIsNotTheGames) {
  Rig rig(0, false);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Press(PlatformKey::Help));
  q.push_back(Physical(PhysicalKey::Return, true));
  rig.Pass();
  EXPECT_EQ(rig.window.cards, (std::vector<Card>{Card::Help, Card::None}));
  Keyboard& keys = rig.core.keys();
  EXPECT_FALSE(keys.QueryDown(Key::Return));
  q.push_back(Physical(PhysicalKey::Return, true));  // its auto-repeat
  rig.Pass();
  EXPECT_FALSE(keys.QueryDown(Key::Return));
  q.push_back(Physical(PhysicalKey::Return, false));
  q.push_back(Physical(PhysicalKey::Return, true));
  rig.Pass();
  rig.Pass();
  EXPECT_TRUE(keys.QueryDown(Key::Return)) << "pressed anew";
  EXPECT_EQ(rig.sink.text(), "4 Return down\n");
}

TEST(HelpCard, OverAGameItPausesAndClosesBackToThePause) {
  Rig rig(0, true);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Press(PlatformKey::Help));               // F1 in play: the card, paused
  q.push_back(Press(PlatformKey::Screenshot));         // F12 leaves the card up
  q.push_back(Press(PlatformKey::Other));              // any key: back to the pause
  q.push_back(Press(PlatformKey::Help));               // F1 over the pause
  q.push_back(Press(PlatformKey::Help));               // F1 again closes it
  q.push_back(Physical(PhysicalKey::PadStart, true));  // Start goes on
  rig.Pass();
  EXPECT_EQ(rig.window.cards,
            (std::vector<Card>{Card::Help, Card::Help /* with the note */, Card::Paused, Card::Help,
                               Card::Paused, Card::None}));
  EXPECT_TRUE(rig.window.queued.empty());
  EXPECT_FALSE(rig.core.keys().QueryDown(Key::Return)) << "Start only went on";
  EXPECT_EQ(rig.observer.heard, (std::vector<bool>{true, false})) << "one hold, start to end";
}

// F9 asks for a clip ending at the game's clock now, in play and in a pause (whose clock stands
// still), and the game never sees it: it leaves the help card up and the recording as it was.
// A clip done shows its note at the next pump, or over the pause as soon as its wait ends.
TEST(Pause, F9AsksForAClipAndItsNoteShowsWhenItIsDone) {
  Rig rig(1000, true);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Press(PlatformKey::Clip));
  rig.Pass();  // at 1050
  EXPECT_EQ(rig.window.clips_at, (std::vector<uint32_t>{1050}));
  EXPECT_FALSE(rig.core.paused());
  rig.window.clip_notes.push_back("Pictures/Vorlimba/vorlimba-1.gif");
  q.push_back(Nothing());
  rig.Pass();
  EXPECT_EQ(rig.window.notes.back(), "Pictures/Vorlimba/vorlimba-1.gif");

  q.push_back(Press(PlatformKey::Pause));  // at 1150
  q.push_back(Wait(700));
  q.push_back(Press(PlatformKey::Clip));  // the game's clock still reads 1150
  q.push_back(Press(PlatformKey::Help));
  q.push_back(Press(PlatformKey::Clip));  // leaves the card up
  q.push_back([](QueuedWindow& w, Keyboard&, Delivery&) { w.clip_notes.push_back("Clip failed"); });
  q.push_back(Press(PlatformKey::Help));
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.clips_at, (std::vector<uint32_t>{1050, 1150, 1150}));
  EXPECT_EQ(rig.window.cards.back(), Card::None);
  const std::vector<std::string>& notes = rig.window.notes;
  EXPECT_NE(std::find(notes.end() - 4, notes.end(), "Clip failed"), notes.end())
      << "shown over the pause";
  EXPECT_EQ(rig.window.wait_times.size(), 7u) << "one wait an event";
  EXPECT_EQ(rig.sink.text(), "") << "nothing of F9 is recorded";
  EXPECT_EQ(rig.core.Now(), 1150u) << "the pause took nothing of the game's clock";
}

// A screenshot's note shows over the paused frame for two seconds: the pause waits for the
// player no longer than until the note is due to go.
TEST(Pause, ANoteOverThePauseGoesAfterTwoSeconds) {
  Rig rig(4294967295u - 1000, true);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(Press(PlatformKey::Screenshot));
  q.push_back(Wait(1500));
  q.push_back(Wait(600));  // the note's time is up
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.wait_times,
            (std::vector<uint32_t>{Backend::kNoTimeout, Core::kNoteMs, Core::kNoteMs - 1500,
                                   Backend::kNoTimeout}));
  EXPECT_EQ(rig.window.notes, (std::vector<std::string>{"", "saved", "", ""}));
  EXPECT_EQ(rig.window.cards,
            (std::vector<Card>{Card::Paused, Card::Paused, Card::Paused, Card::None}));
}

TEST(Pause, ClosingThePausedWindowEndsTheGameAtOnce) {
  Rig rig(0, true);
  auto& q = rig.window.queued;
  q.push_back(Nothing());
  rig.core.ShowMainForm();
  q.push_back(Press(PlatformKey::Pause));
  q.push_back([](QueuedWindow&, Keyboard&, Delivery& d) { d.close = true; });
  EXPECT_THROW(rig.Pass(), WindowClosed);
  EXPECT_EQ(rig.sink.text(), "1 close\n");
}

}  // namespace
}  // namespace vorlimba::testing
