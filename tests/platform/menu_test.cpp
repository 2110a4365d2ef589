// The pause menu: its items, its keys, the notes of the program's choices, and the game it
// holds, which cannot tell that it was there.
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pictures/font.h"
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/playfield.h"
#include "platform/recorder.h"
#include "queued_events.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

// The program's choices as a window program has them, with every change the menu asks for.
struct FakeChoices final : MenuActions {
  MenuChoices Choices() const override { return choices; }
  void SetVolume(int volume) override {
    choices.volume = volume;
    asked.push_back("volume " + std::to_string(volume));
  }
  void StepSize(int step) override {
    if (!choices.fullscreen.value_or(false))
      choices.size = std::clamp(*choices.size + step, 1, largest);
    asked.push_back(step > 0 ? "grow" : "shrink");
  }
  void SetFullScreen(bool on) override {
    choices.fullscreen = on;
    asked.push_back(on ? "full screen" : "window");
  }
  void SaveClip() override { asked.push_back("clip"); }
  MenuChoices choices{70, false, 2, false, true};
  int largest = 4;
  std::vector<std::string> asked;
};

MenuPress Pressed(MenuKey key, bool repeat = false) {
  return {key, std::nullopt, repeat};
}

std::vector<std::string> Labels(const Menu& menu, const MenuChoices& choices) {
  std::vector<std::string> labels;
  for (const MenuLine& line : menu.Lines(choices))
    labels.push_back(line.label + (line.value.empty() ? "" : "=" + line.value));
  return labels;
}

TEST(Menu, ListsWhatTheProgramHas) {
  struct Case {
    const char* what;
    bool in_game;
    MenuChoices choices;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"a window, paused",
       true,
       {70, false, 3, false, true},
       {"Resume", "Volume=70 %", "Size=x3", "Full screen=off", "Keys", "Quit"}},
      {"a window, on the title, full screen and muted",
       false,
       {40, true, 2, true, true},
       {"Back", "Volume=muted", "Size=x2", "Full screen=on", "Keys", "Quit"}},
      {"the page: no size, no quit",
       true,
       {100, false, std::nullopt, false, false},
       {"Resume", "Volume=100 %", "Full screen=off", "Keys"}},
      {"a page that offers no full screen",
       true,
       {70, false, std::nullopt, std::nullopt, false},
       {"Resume", "Volume=70 %", "Keys"}},
      {"the page with a game to clip, paused",
       true,
       {70, false, std::nullopt, false, false, true},
       {"Resume", "Volume=70 %", "Full screen=off", "Keys", "Save clip"}},
      {"the page on the title after a game",
       false,
       {70, false, std::nullopt, std::nullopt, false, true},
       {"Back", "Volume=70 %", "Keys", "Save clip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Menu menu(c.in_game, c.choices);
    EXPECT_EQ(Labels(menu, c.choices), c.labels);
    const std::vector<MenuLine> lines = menu.Lines(c.choices);
    EXPECT_TRUE(lines.front().chosen) << "the first item is chosen as it opens";
  }
}

TEST(Menu, UpAndDownMoveRoundAndOnlyTheChosenItemShowsAsChosen) {
  FakeChoices program;
  Menu menu(true, program.choices);
  EXPECT_EQ(menu.Act(Pressed(MenuKey::Up), &program), Menu::Outcome::Stay);
  EXPECT_EQ(menu.selected(), MenuItem::Quit) << "up from the top is the bottom";
  EXPECT_EQ(menu.Act(Pressed(MenuKey::Down), &program), Menu::Outcome::Stay);
  EXPECT_EQ(menu.selected(), MenuItem::Resume);
  menu.Act(Pressed(MenuKey::Down), &program);
  int chosen = 0;
  for (const MenuLine& line : menu.Lines(program.choices)) {
    chosen += line.chosen ? 1 : 0;
    if (line.chosen) {
      EXPECT_EQ(line.label, "Volume");
    }
  }
  EXPECT_EQ(chosen, 1);
}

TEST(Menu, VolumeMovesInStepsOfTenWithinItsRange) {
  struct Case {
    int volume;
    int down;
    int up;
  };
  const Case cases[] = {{70, 60, 80}, {75, 70, 80},   {0, 0, 10},
                        {5, 0, 10},   {100, 90, 100}, {95, 90, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(SteppedVolume(c.volume, -1), c.down) << c.volume;
    EXPECT_EQ(SteppedVolume(c.volume, 1), c.up) << c.volume;
  }
  // In the menu, Left and Right on Volume, auto-repeat included.
  FakeChoices program;
  Menu menu(true, program.choices);
  menu.Act(Pressed(MenuKey::Down), &program);
  menu.Act(Pressed(MenuKey::Right), &program);
  menu.Act(Pressed(MenuKey::Right, /*repeat=*/true), &program);
  menu.Act(Pressed(MenuKey::Left), &program);
  EXPECT_EQ(program.asked, (std::vector<std::string>{"volume 80", "volume 90", "volume 80"}));
}

TEST(Menu, EachItemDoesWhatItSays) {
  struct Case {
    const char* what;
    int downs;  // from the first item
    std::vector<MenuPress> presses;
    Menu::Outcome last;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"Resume closes the menu", 0, {Pressed(MenuKey::Choose)}, Menu::Outcome::Close, {}},
      {"Left and Right on Resume do nothing",
       0,
       {Pressed(MenuKey::Left)},
       Menu::Outcome::Ignored,
       {}},
      {"Size grows and shrinks the window",
       2,
       {Pressed(MenuKey::Right), Pressed(MenuKey::Right), Pressed(MenuKey::Left)},
       Menu::Outcome::Stay,
       {"grow", "grow", "shrink"}},
      {"Return on Full screen switches it",
       3,
       {Pressed(MenuKey::Choose)},
       Menu::Outcome::Stay,
       {"full screen"}},
      {"Right on Full screen is on, and held stays on",
       3,
       {Pressed(MenuKey::Right), Pressed(MenuKey::Right, true), Pressed(MenuKey::Left)},
       Menu::Outcome::Stay,
       {"full screen", "window"}},
      {"Keys shows the help card", 4, {Pressed(MenuKey::Choose)}, Menu::Outcome::Help, {}},
      {"Quit ends the program", 5, {Pressed(MenuKey::Choose)}, Menu::Outcome::Quit, {}},
      {"a held Return chooses once", 5, {Pressed(MenuKey::Choose, true)}, Menu::Outcome::Stay, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChoices program;
    Menu menu(true, program.choices);
    for (int i = 0; i < c.downs; ++i)
      menu.Act(Pressed(MenuKey::Down), &program);
    Menu::Outcome outcome = Menu::Outcome::Stay;
    for (const MenuPress& press : c.presses)
      outcome = menu.Act(press, &program);
    EXPECT_EQ(outcome, c.last);
    EXPECT_EQ(program.asked, c.asked);
  }
}

TEST(Menu, SaveClipAsksForTheClipOnceAndStays) {
  FakeChoices program;
  program.choices = {70, false, std::nullopt, std::nullopt, false, true};
  Menu menu(true, program.choices);
  menu.Act(Pressed(MenuKey::Up), &program);
  ASSERT_EQ(menu.selected(), MenuItem::SaveClip) << "the last item";
  EXPECT_EQ(menu.Act(Pressed(MenuKey::Choose), &program), Menu::Outcome::Stay);
  EXPECT_EQ(menu.Act(Pressed(MenuKey::Choose, /*repeat=*/true), &program), Menu::Outcome::Stay);
  EXPECT_EQ(menu.Act(Pressed(MenuKey::Right), &program), Menu::Outcome::Ignored);
  EXPECT_EQ(program.asked, std::vector<std::string>{"clip"}) << "a held Return saves one clip";
}

// --- Taps on the card -------------------------------------------------------------------------

// The top of the text of item `item` in a menu of `items` items, as the card lays it out.
int ItemTop(size_t items, size_t item) {
  return LayOutPauseCard(items).first_item + static_cast<int>(item) * kMenuLine;
}

// A point on the part `part` of item `item`'s row, halfway down its text: for Item on the
// item's name, for Less on the "<" before its value, for More at the row's right end.
FieldPoint On(size_t items, size_t item, MenuHit::Part part) {
  const int y = ItemTop(items, item) + FontLineHeight() / 2;
  switch (part) {
    case MenuHit::Part::Item:
      return {kMenuLabelX + 2, y};
    case MenuHit::Part::Less:
      return {MenuLessArrowX(), y};
    case MenuHit::Part::More:
      return {kPlayfieldSize - 1, y};
  }
  return {};
}

TEST(MenuHit, ATapHitsTheRowOfTheItemShownThereAndTheHalvesOfAValue) {
  // The page's menu, Volume chosen.
  const std::vector<MenuLine> page = {{"Resume", "", false, false},
                                      {"Volume", "70 %", true, true},
                                      {"Full screen", "off", true, false},
                                      {"Keys", "", false, false},
                                      {"Save clip", "", false, false}};
  const size_t n = page.size();
  const auto top = [n](size_t item) { return ItemTop(n, item); };
  const int mid = FontLineHeight() / 2;
  const int volume = top(1) + mid;
  const int value_width = static_cast<int>(FontTextWidth("70 %"));
  using Part = MenuHit::Part;
  struct Case {
    const char* what;
    FieldPoint at;
    std::optional<MenuHit> hit;
  };
  const Case cases[] = {
      {"Resume's name", {kMenuLabelX + 5, top(0) + mid}, MenuHit{0, Part::Item}},
      {"Resume's row at the card's left edge", {0, top(0) + mid}, MenuHit{0, Part::Item}},
      {"Resume's row at the card's right edge", {179, top(0) + mid}, MenuHit{0, Part::Item}},
      {"Keys", {kMenuLabelX + 5, top(3) + mid}, MenuHit{3, Part::Item}},
      {"Save clip", {90, top(4) + mid}, MenuHit{4, Part::Item}},
      {"Volume's name", {kMenuLabelX + 5, volume}, MenuHit{1, Part::Item}},
      {"Volume's marker", {kMenuMarkerX, volume}, MenuHit{1, Part::Item}},
      {"just right of Volume's name",
       {kMenuLabelX + static_cast<int>(FontTextWidth("Volume")) + 2, volume},
       MenuHit{1, Part::Item}},
      {"just left of its \"<\"", {MenuLessArrowX() - 2, volume}, MenuHit{1, Part::Less}},
      {"its \"<\"", {MenuLessArrowX(), volume}, MenuHit{1, Part::Less}},
      {"its value's left end", {kMenuValueX, volume}, MenuHit{1, Part::Less}},
      {"its value's right end", {kMenuValueX + value_width - 1, volume}, MenuHit{1, Part::More}},
      {"its \">\"", {MenuMoreArrowX("70 %"), volume}, MenuHit{1, Part::More}},
      {"its row's right end", {179, volume}, MenuHit{1, Part::More}},
      {"Full screen's \"off\", left", {kMenuValueX, top(2) + mid}, MenuHit{2, Part::Less}},
      {"Full screen's \"off\", right", {kMenuValueX + 14, top(2) + mid}, MenuHit{2, Part::More}},
      // The two rows of pixels between two items' text: one each.
      {"between Resume and Volume, nearer Resume", {60, top(1) - 2}, MenuHit{0, Part::Item}},
      {"between Resume and Volume, nearer Volume", {60, top(1) - 1}, MenuHit{1, Part::Item}},
      {"between Volume and Full screen, on the value",
       {kMenuValueX, top(2) - 1},
       MenuHit{2, Part::Less}},
      {"just above Resume's text", {60, top(0) - 1}, MenuHit{0, Part::Item}},
      {"Save clip's text's last row", {60, top(4) + FontLineHeight()}, MenuHit{4, Part::Item}},
      {"above the first row", {60, top(0) - 2}, std::nullopt},
      {"the heading", {90, LayOutPauseCard(n).heading + FontLineHeight()}, std::nullopt},
      {"under the last row", {60, top(4) + kMenuLine}, std::nullopt},
      {"the hint", {90, LayOutPauseCard(n).hint + mid}, std::nullopt},
      {"the playfield's top row", {90, 0}, std::nullopt},
      {"the playfield's bottom row", {90, 179}, std::nullopt},
      {"off the playfield, left", {-1, volume}, std::nullopt},
      {"off the playfield, right", {180, volume}, std::nullopt},
      {"off the playfield, above", {90, -1}, std::nullopt},
      {"off the playfield, below", {90, 180}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MenuHitAt(page, c.at), c.hit) << "at " << c.at.x << "," << c.at.y;
  }
  // A longer menu reaches further up and down; a value Left and Right do not change (the size
  // in full screen) has no halves.
  const std::vector<MenuLine> window = {
      {"Resume", "", false, true},  {"Volume", "muted", true, false},
      {"Size", "x2", false, false}, {"Full screen", "on", true, false},
      {"Keys", "", false, false},   {"Quit", "", false, false}};
  EXPECT_EQ(MenuHitAt(window, {179, ItemTop(6, 2) + mid}), (MenuHit{2, Part::Item}));
  EXPECT_EQ(MenuHitAt(window, {60, ItemTop(6, 5) + mid}), (MenuHit{5, Part::Item}));
  EXPECT_EQ(MenuHitAt(window, {60, ItemTop(6, 0) + mid}), (MenuHit{0, Part::Item}));
  EXPECT_LT(ItemTop(6, 0), top(0));
  EXPECT_EQ(MenuHitAt({}, {90, 90}), std::nullopt);
}

// A tap is a press of the item it hits: as Return on it, or as Left and Right on the halves of
// its value; off the items it closes the menu.
TEST(Menu, ATapActsOnTheItemItHits) {
  using Part = MenuHit::Part;
  struct Case {
    const char* what;
    size_t item;               // 6 items: Resume, Volume, Size, Full screen, Keys, Quit
    std::optional<Part> part;  // none: the heading, off every item
    Menu::Outcome outcome;
    std::vector<std::string> asked;
    MenuItem selected;
  };
  const Case cases[] = {
      {"Resume plays on", 0, Part::Item, Menu::Outcome::Close, {}, MenuItem::Resume},
      {"Volume's right half is a step up",
       1,
       Part::More,
       Menu::Outcome::Stay,
       {"volume 80"},
       MenuItem::Volume},
      {"its left half a step down",
       1,
       Part::Less,
       Menu::Outcome::Stay,
       {"volume 60"},
       MenuItem::Volume},
      {"its name only selects it", 1, Part::Item, Menu::Outcome::Stay, {}, MenuItem::Volume},
      {"Size's right half grows the window",
       2,
       Part::More,
       Menu::Outcome::Stay,
       {"grow"},
       MenuItem::Size},
      {"Full screen's right half is on",
       3,
       Part::More,
       Menu::Outcome::Stay,
       {"full screen"},
       MenuItem::FullScreen},
      {"its left half, off already, stays off",
       3,
       Part::Less,
       Menu::Outcome::Stay,
       {},
       MenuItem::FullScreen},
      {"Keys shows the help card", 4, Part::Item, Menu::Outcome::Help, {}, MenuItem::Keys},
      {"Quit ends the program", 5, Part::Item, Menu::Outcome::Quit, {}, MenuItem::Quit},
      {"off the items it plays on", 0, std::nullopt, Menu::Outcome::Close, {}, MenuItem::Resume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChoices program;
    Menu menu(true, program.choices);
    ASSERT_EQ(menu.items().size(), 6u);
    const FieldPoint at = c.part ? On(6, c.item, *c.part) : FieldPoint{90, 10};
    EXPECT_EQ(menu.Act({MenuKey::Tap, std::nullopt, false, at}, &program), c.outcome);
    EXPECT_EQ(program.asked, c.asked);
    EXPECT_EQ(menu.selected(), c.selected);
  }
  // The halves are those of the value shown: a wider value ("100 %") has its middle further
  // right.
  FakeChoices program;
  program.choices.volume = 100;
  Menu menu(true, program.choices);
  const int mid = kMenuValueX + static_cast<int>(FontTextWidth("100 %")) / 2;
  menu.Act({MenuKey::Tap, std::nullopt, false, {mid - 1, On(6, 1, Part::Item).y}}, &program);
  EXPECT_EQ(program.asked, std::vector<std::string>{"volume 90"});
}

TEST(Menu, NotesSayWhatChanged) {
  const MenuChoices was{70, false, 2, false, true};
  struct Case {
    MenuChoices now;
    std::string note;
  };
  const Case cases[] = {
      {{70, true, 2, false, true}, "Sound off"},
      {{70, false, 2, false, true}, ""},
      {{60, false, 2, false, true}, "Volume 60 %"},
      {{70, false, 3, false, true}, "Size x3"},
      {{70, false, 2, true, true}, ""},  // full screen shows itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoiceNote(was, c.now), c.note);
  EXPECT_EQ(ChoiceNote({70, true, 2, false, true}, was), "Sound on");
}

// --- The menu in the core --------------------------------------------------------------------

// The core with a recorder and the program's choices, its main form shown.
struct Rig : CoreRig {
  explicit Rig(bool playing = true) : CoreRig(playing) {
    core.set_menu_actions(&program);
    InstallCore(core);
    window.queued.push_back(Nothing());  // the load
    core.ShowMainForm();
  }

  FakeChoices program;
};

// A game played twice with the same keys, once with a trip through the menu that changes
// every choice, its keys held and let go: the recordings and the game's clock are the same.
TEST(MenuInTheCore, TheGameCannotTellTheMenuWasThere) {
  const std::map<int, QueuedWindow::Events> keys_at = {
      {3, Physical(PhysicalKey::Left, true)},
      {9, All({Physical(PhysicalKey::Left, false), Physical(PhysicalKey::Space, true)})},
      {10, Physical(PhysicalKey::Space, false)},
      {31, Physical(PhysicalKey::Right, true)},
      {33, Physical(PhysicalKey::Right, false)},
  };
  constexpr int kMenuAt = 17;
  std::string recordings[2];
  std::vector<uint32_t> clocks[2];
  std::vector<std::string> asked;
  for (int trip = 0; trip < 2; ++trip) {
    Rig rig;
    for (int pass = 0; pass < 60; ++pass) {
      const auto found = keys_at.find(pass);
      rig.window.queued.push_back(found != keys_at.end() ? found->second : Nothing());
      if (trip == 1 && pass == kMenuAt) {
        auto& q = rig.window.queued;
        q.back() = All({q.back(), Press(PlatformKey::Escape)});
        q.push_back(Press(PlatformKey::Down));            // Volume
        q.push_back(Physical(PhysicalKey::Right, true));  // 80
        q.push_back(Physical(PhysicalKey::Right, true));  // its repeat: 90
        q.push_back(Physical(PhysicalKey::Right, false));
        q.push_back(All({Press(PlatformKey::Down), Tap(PhysicalKey::Right)}));  // Size x3
        q.push_back(All({Press(PlatformKey::Down), Tap(PhysicalKey::Space)}));  // full screen
        q.push_back(CardTap(On(6, 1, MenuHit::Part::Less)));  // a tap on Volume: 80
        q.push_back(Press(PlatformKey::Up));
        q.push_back(Physical(PhysicalKey::Return, true));  // Resume, held past the pause's end
      }
      if (trip == 1 && pass == kMenuAt + 1) {
        rig.window.queued.back() = Physical(PhysicalKey::Return, true);  // its repeat
      }
      if (trip == 1 && pass == kMenuAt + 2) {
        rig.window.queued.back() = Physical(PhysicalKey::Return, false);
      }
      rig.Pass();
      clocks[trip].push_back(rig.core.Now());
      if (pass == kMenuAt) {
        EXPECT_FALSE(rig.core.keys().QueryDown(Key::Return));
      }
    }
    recordings[trip] = rig.sink.text();
    asked = rig.program.asked;
    EXPECT_FALSE(rig.core.paused());
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"volume 80", "volume 90", "grow", "full screen",
                                             "volume 80"}));
  EXPECT_EQ(recordings[0], recordings[1]);
  EXPECT_EQ(clocks[0], clocks[1]);
}

// Escape on the title opens the menu with Back; the Return that chooses it starts no game, and
// nor does the Start button, which goes back too.
TEST(MenuInTheCore, EscapeOnTheTitleOpensItAndNoKeyItTakesReachesTheGame) {
  struct Case {
    const char* what;
    QueuedWindow::Events in_menu;
    std::optional<PhysicalKey> held;  // the key that went back, held on
  };
  const Case cases[] = {
      {"Return on Back", Physical(PhysicalKey::Return, true), PhysicalKey::Return},
      {"Space on Back", Physical(PhysicalKey::Space, true), PhysicalKey::Space},
      {"a pad's south button on Back", Physical(PhysicalKey::PadFire, true), PhysicalKey::PadFire},
      // A pad reports no auto-repeat: its Start comes up before it can go down again.
      {"a pad's Start", Physical(PhysicalKey::PadStart, true), std::nullopt},
      {"Escape again", Press(PlatformKey::Escape), std::nullopt},
      {"P", Press(PlatformKey::Pause), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(/*playing=*/false);
    rig.window.queued.push_back(Press(PlatformKey::Escape));
    rig.window.queued.push_back(c.in_menu);
    rig.Pass();
    EXPECT_EQ(rig.window.cards, (std::vector<Card>{Card::Paused, Card::None}));
    EXPECT_EQ(rig.window.waits, 1);
    for (Key key : {Key::Return, Key::Space})
      EXPECT_FALSE(rig.core.keys().QueryDown(key));
    // The held key goes on doing nothing, by its auto-repeat, until it is let go.
    if (c.held) rig.window.queued.push_back(Physical(*c.held, true));
    rig.Pass();
    for (Key key : {Key::Return, Key::Space})
      EXPECT_FALSE(rig.core.keys().QueryDown(key));
    EXPECT_EQ(rig.sink.text(), "");
  }
  // P and the other pause keys do nothing on the title.
  Rig rig(/*playing=*/false);
  rig.window.queued.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.waits, 0);
}

// A key held since before the pause does nothing in the menu, and the game sees it as just
// pressed as it goes on; the key that chose Resume it never sees.
TEST(MenuInTheCore, KeysHeldFromBeforeArePlaysAndTheMenusKeysAreNot) {
  Rig rig;
  auto& q = rig.window.queued;
  q.push_back(Physical(PhysicalKey::Right, true));
  rig.Pass();
  rig.core.keys().QueryDown(Key::Right);
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(Press(PlatformKey::Down));            // Volume
  q.push_back(Physical(PhysicalKey::Right, true));  // Right's auto-repeat: no step
  q.push_back(Press(PlatformKey::Up));              // Resume
  q.push_back(Physical(PhysicalKey::Space, true));  // chooses it, held
  rig.Pass();
  EXPECT_TRUE(rig.program.asked.empty());
  EXPECT_TRUE(rig.core.keys().QueryDown(Key::Right)) << "held through the pause";
  EXPECT_FALSE(rig.core.keys().QueryDown(Key::Space)) << "the menu's key";
  q.push_back(Physical(PhysicalKey::Space, true));  // its repeat: still the menu's
  rig.Pass();
  EXPECT_FALSE(rig.core.keys().QueryDown(Key::Space));
  q.push_back(Physical(PhysicalKey::Space, false));
  q.push_back(Physical(PhysicalKey::Space, true));  // pressed anew: the game's
  rig.Pass();
  rig.Pass();
  EXPECT_TRUE(rig.core.keys().QueryDown(Key::Space));
}

// Keys opens the help card; any key closes it back to the menu, and does nothing there.
TEST(MenuInTheCore, KeysShowsTheHelpCardAndClosesBackToTheMenu) {
  Rig rig;
  auto& q = rig.window.queued;
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(All({Press(PlatformKey::Up), Press(PlatformKey::Up)}));  // Keys
  q.push_back(Physical(PhysicalKey::Return, true));
  q.push_back(Physical(PhysicalKey::Return, false));
  q.push_back(Physical(PhysicalKey::Return, true));  // closes the card
  q.push_back(Physical(PhysicalKey::Return, true));  // its repeat: the menu stays
  q.push_back(Physical(PhysicalKey::Return, false));
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.cards,
            (std::vector<Card>{Card::Paused, Card::Paused, Card::Help, Card::Paused, Card::None}));
  EXPECT_EQ(rig.window.waits, 7);
}

// On a touch screen a tap on the card acts on the item it hits, and a tap off the items plays
// on; the game never hears of a tap, nor sees the time it took.
TEST(MenuInTheCore, ATapOnTheCardChoosesWhatItHitsAndElsewherePlaysOn) {
  Rig rig;
  auto& q = rig.window.queued;
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(CardTap(On(6, 1, MenuHit::Part::More)));  // Volume 80
  q.push_back(CardTap(On(6, 4, MenuHit::Part::Item)));  // Keys: the help card
  q.push_back(CardTap({90, 90}));                       // closes it, back to the menu
  q.push_back(CardTap({90, 5}));                        // off the items: play on
  rig.Pass();
  EXPECT_EQ(rig.program.asked, std::vector<std::string>{"volume 80"});
  EXPECT_EQ(rig.window.cards, (std::vector<Card>{Card::Paused, Card::Paused, Card::Paused,
                                                 Card::Help, Card::Paused, Card::None}));
  EXPECT_EQ(rig.window.waits, 4);
  EXPECT_FALSE(rig.core.paused());
  for (Key key : {Key::Return, Key::Left, Key::Right, Key::Space})
    EXPECT_FALSE(rig.core.keys().QueryDown(key));
  // A tap that comes once the card has gone does nothing: the game plays on.
  q.push_back(CardTap({90, 5}));
  rig.Pass();
  EXPECT_FALSE(rig.core.paused());
  EXPECT_EQ(rig.window.waits, 4);
  EXPECT_EQ(rig.sink.text(), "") << "no key reached the recording";
}

// Quit ends the run as the close button does, the recording with it.
TEST(MenuInTheCore, QuitEndsTheRunAsClosingTheWindowDoes) {
  Rig rig;
  auto& q = rig.window.queued;
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(Press(PlatformKey::Up));  // round to Quit
  q.push_back(Physical(PhysicalKey::Return, true));
  EXPECT_THROW(rig.Pass(), WindowClosed);
  EXPECT_EQ(rig.sink.text(), "1 close\n");
}

// M, the volume and the size each show a note for a second and a half: from the program's own
// keys in play, and from the menu.
TEST(MenuInTheCore, ChangesOfTheChoicesShowANote) {
  Rig rig;
  auto& q = rig.window.queued;
  q.push_back([&rig](QueuedWindow&, Keyboard&, Delivery&) { rig.program.choices.muted = true; });
  rig.Pass();
  EXPECT_EQ(rig.core.overlay().note, "Sound off");
  EXPECT_EQ(rig.core.note_until() - rig.window.clock, Core::kChoiceNoteMs);
  q.push_back([&rig](QueuedWindow&, Keyboard&, Delivery&) { rig.program.choices.size = 3; });
  rig.Pass();
  EXPECT_EQ(rig.core.overlay().note, "Size x3");
  q.push_back(Press(PlatformKey::Pause));
  q.push_back(Press(PlatformKey::Down));
  q.push_back(Physical(PhysicalKey::Left, true));
  q.push_back(Press(PlatformKey::Pause));
  rig.Pass();
  EXPECT_EQ(rig.window.notes.back(), "Volume 60 %");
  for (int i = 0; i < 40; ++i)
    rig.Pass();
  EXPECT_EQ(rig.core.overlay().note, "");
}

}  // namespace
}  // namespace vorlimba::testing
