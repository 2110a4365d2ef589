// The page's input: which physical keys count, and how keys, touches and gamepads that hold the
// same game key at once come together in the core's key records.
#include "platform/web/input.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace vorlimba {
namespace {

// One change of a game key, as the key records report it (and a recording writes it).
struct Change {
  Key key;
  bool down;

  bool operator==(const Change&) const = default;
};

// The core's key records, with every change they go through written down.
class Keys : public KeyObserver {
 public:
  Keys() { keyboard.set_observer(this); }
  void KeyChanged(Key key, bool down) override { changes.push_back({key, down}); }

  // The changes since the last call.
  std::vector<Change> Take() {
    std::vector<Change> taken;
    taken.swap(changes);
    return taken;
  }
  std::vector<Key> Held() const {
    std::vector<Key> held;
    for (Key key : {Key::Return, Key::Space, Key::Left, Key::Right}) {
      if (keyboard.Held(key)) held.push_back(key);
    }
    return held;
  }

  Keyboard keyboard;
  std::vector<Change> changes;
};

PadKeys Pad(bool left, bool right, bool fire, bool start) {
  return PadKeys{left, right, fire, start, false, false};
}

TEST(WebInput, ChangesWaitForTheNextDeliveryInTheirOrder) {
  PageInput input;
  Keys keys;
  input.KeyEvent("ArrowRight", "", true);
  input.KeyEvent("Space", "", true);
  EXPECT_TRUE(keys.Held().empty()) << "nothing reaches the game between two pumps";

  EXPECT_TRUE(input.Deliver(keys.keyboard));
  EXPECT_FALSE(input.pending());
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Right, true}, {Key::Space, true}}));

  EXPECT_FALSE(input.Deliver(keys.keyboard)) << "a delivery with nothing waiting brings nothing";
  EXPECT_TRUE(keys.Take().empty());
}

TEST(WebInput, KeyTappedBetweenTwoPumpsIsSeenOnceAndNotHeld) {
  PageInput input;
  Keys keys;
  input.KeyEvent("Space", "", true);
  input.KeyEvent("Space", "", false);
  input.Deliver(keys.keyboard);
  EXPECT_FALSE(keys.keyboard.Held(Key::Space));
  EXPECT_TRUE(keys.keyboard.QueryDown(Key::Space));
  EXPECT_FALSE(keys.keyboard.QueryDown(Key::Space));
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Space, true}, {Key::Space, false}}));
}

TEST(WebInput, AutoRepeatPressesTheKeyAgain) {
  PageInput input;
  Keys keys;
  input.KeyEvent("ArrowLeft", "", true);
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.keyboard.QueryDown(Key::Left));
  input.KeyEvent("ArrowLeft", "", true);
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.keyboard.QueryDown(Key::Left)) << "the repeat is a new press";
  input.KeyEvent("ArrowLeft", "", false);
  input.Deliver(keys.keyboard);
  EXPECT_FALSE(keys.keyboard.Held(Key::Left)) << "one key up ends it, however often it repeated";
  EXPECT_EQ(keys.Take(),
            (std::vector<Change>{{Key::Left, true}, {Key::Left, true}, {Key::Left, false}}));
}

TEST(WebInput, GameKeyStaysHeldUntilTheLastOfItsHoldersLetsGo) {
  // Each step makes or ends one holder: a key by its code, a finger by its number.
  struct Step {
    std::string_view code;  // empty for a touch
    int64_t finger;
    PhysicalKey button;
  };
  struct Case {
    const char* name;
    Key key;
    std::vector<Step> holds;
    std::vector<Step> releases;  // all but the last leave the key held
  };
  const Case cases[] = {
      {"both Return keys",
       Key::Return,
       {{"Enter", 0, {}}, {"NumpadEnter", 0, {}}},
       {{"Enter", 0, {}}, {"NumpadEnter", 0, {}}}},
      {"Space and the fire button",
       Key::Space,
       {{"Space", 0, {}}, {"", 7, PhysicalKey::TouchFire}},
       {{"Space", 0, {}}, {"", 7, PhysicalKey::TouchFire}}},
      {"two fingers on the right button",
       Key::Right,
       {{"", 1, PhysicalKey::TouchRight}, {"", 2, PhysicalKey::TouchRight}},
       {{"", 2, PhysicalKey::TouchRight}, {"", 1, PhysicalKey::TouchRight}}},
      {"a finger on the playfield and Return",
       Key::Return,
       {{"", 3, PhysicalKey::TouchField}, {"Enter", 0, {}}},
       {{"", 3, PhysicalKey::TouchField}, {"Enter", 0, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageInput input;
    Keys keys;
    for (const Step& step : c.holds) {
      if (step.code.empty()) {
        input.TouchStart(step.finger, step.button);
      } else {
        input.KeyEvent(step.code, "", true);
      }
    }
    input.Deliver(keys.keyboard);
    EXPECT_EQ(keys.Held(), std::vector<Key>{c.key});
    keys.Take();
    for (size_t i = 0; i < c.releases.size(); ++i) {
      const Step& step = c.releases[i];
      if (step.code.empty()) {
        input.TouchEnd(step.finger);
      } else {
        input.KeyEvent(step.code, "", false);
      }
      input.Deliver(keys.keyboard);
      const bool last = i + 1 == c.releases.size();
      EXPECT_EQ(keys.keyboard.Held(c.key), !last) << "after release " << i;
      // The game sees the key go up once, when the last holder lets go.
      const std::vector<Change> went_up = {{c.key, false}};
      EXPECT_EQ(keys.Take(), last ? went_up : std::vector<Change>{}) << "after release " << i;
    }
  }
}

TEST(WebInput, UpsOfKeysAndFingersNeverSeenChangeNothing) {
  PageInput input;
  Keys keys;
  input.KeyEvent("ArrowRight", "", true);
  input.TouchEnd(42);
  input.KeyEvent("Enter", "", false);  // it went down before the page had the focus
  input.Deliver(keys.keyboard);
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Right, true}}));
}

TEST(WebInput, AFingerWhoseEndWasLostIsDoneWithWhenItsNumberComesAgain) {
  PageInput input;
  Keys keys;
  input.TouchStart(1, PhysicalKey::TouchLeft);
  input.TouchStart(1, PhysicalKey::TouchRight);
  input.Deliver(keys.keyboard);
  EXPECT_EQ(keys.Held(), std::vector<Key>{Key::Right});
  input.TouchEnd(1);
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.Held().empty());
}

TEST(WebInput, LosingTheFocusLetsGoOfEverything) {
  PageInput input;
  Keys keys;
  input.KeyEvent("ArrowLeft", "", true);
  input.KeyEvent("Enter", "", true);
  input.TouchStart(5, PhysicalKey::TouchFire);
  input.Deliver(keys.keyboard);
  ASSERT_EQ(keys.Held().size(), 3u);
  keys.Take();

  input.Blur();
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.Held().empty());
  EXPECT_EQ(keys.Take().size(), 3u) << "each held key goes up";

  // Their ups, when they come, are no news; a key pressed afresh counts again, and so does a
  // finger.
  input.KeyEvent("ArrowLeft", "", false);
  input.TouchEnd(5);
  input.KeyEvent("ArrowRight", "", true);
  input.TouchStart(6, PhysicalKey::TouchFire);
  input.Deliver(keys.keyboard);
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Right, true}, {Key::Space, true}}));
}

TEST(WebInput, ThePausingKeysTheHelpKeyAndTheButtonAreThePlatforms) {
  struct Case {
    std::string_view code;
    std::string_view key;  // what the key types
    bool kept_from_the_browser;
    PlatformInput expected;
  };
  const Case cases[] = {
      {"KeyP", "p", true, {.pause = true, .any_key = true, .menu = {}}},
      {"Pause", "Pause", true, {.pause = true, .any_key = true, .menu = {}}},
      {"Escape", "Escape", true, {.pause = true, .escape = true, .any_key = true, .menu = {}}},
      {"F1", "F1", true, {.help = true, .any_key = true, .menu = {}}},
      // P by its label: where a layout prints P elsewhere, that key pauses.
      {"KeyR", "P", true, {.pause = true, .any_key = true, .menu = {}}},
      // Any other key the game does not use closes the help card, and the browser keeps it.
      {"KeyA", "a", false, {.any_key = true, .menu = {}}},
      {"KeyP", "a", false, {.any_key = true, .menu = {}}},
      {"Tab", "Tab", false, {.any_key = true, .menu = {}}},
      // The page takes no screenshots.
      {"F12", "F12", false, {.any_key = true, .menu = {}}},
  };
  for (const Case& c : cases) {
    PageInput input;
    Keys keys;
    EXPECT_EQ(input.KeyEvent(c.code, c.key, true) != KeyAnswer::NotOurs, c.kept_from_the_browser)
        << c.code;
    input.KeyEvent(c.code, c.key, true, /*repeat=*/true);  // held down: no second press
    input.KeyEvent(c.code, c.key, false);
    EXPECT_TRUE(input.Deliver(keys.keyboard));
    const PlatformInput got = keys.keyboard.TakePlatformInput();
    EXPECT_EQ(got.pause, c.expected.pause) << c.code;
    EXPECT_EQ(got.escape, c.expected.escape) << c.code;
    EXPECT_EQ(got.help, c.expected.help) << c.code;
    EXPECT_EQ(got.any_key, c.expected.any_key) << c.code;
    EXPECT_TRUE(keys.Take().empty()) << c.code << " is none of the game's keys";
  }
  PageInput input;
  Keys keys;
  input.PauseTouched();
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.keyboard.TakePlatformInput().pause);
}

// A finger on the paused playfield is no key: it taps the card where it lifts, as a click
// presses a button, and only while the card still shows.
TEST(WebInput, AFingerOnThePausedPlayfieldTapsTheCardWhereItLifts) {
  struct Case {
    const char* what;
    void (*touch)(PageInput&);
    std::vector<MenuPress> menu;
    bool returned = false;  // the game saw Return go down and up
  };
  const auto tap = [](int x, int y) {
    return MenuPress{MenuKey::Tap, std::nullopt, false, {x, y}};
  };
  const Case cases[] = {
      {"a tap",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.TouchLifted(1, {100, 80}, true);
       },
       {tap(100, 80)}},
      {"where it lifts, after sliding",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.TouchLifted(1, {20, 150}, true);
         input.TouchLifted(1, {20, 150}, true);  // its end heard twice: one tap
       },
       {tap(20, 150)}},
      {"two fingers, one tap each",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.CardTouchStart(2);
         input.TouchLifted(2, {5, 6}, true);
         input.TouchLifted(1, {7, 8}, true);
       },
       {tap(5, 6), tap(7, 8)}},
      {"the card went before the finger lifted",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.TouchLifted(1, {100, 80}, false);
       },
       {}},
      {"the browser cancelled the touch",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.TouchEnd(1);
         input.TouchLifted(1, {100, 80}, true);
       },
       {}},
      {"the page lost the focus meanwhile",
       [](PageInput& input) {
         input.CardTouchStart(1);
         input.Blur();
         input.TouchLifted(1, {100, 80}, true);
       },
       {}},
      {"a finger on the playfield before the card came lifts as Return",
       [](PageInput& input) {
         input.TouchStart(1, PhysicalKey::TouchField);
         input.TouchLifted(1, {100, 80}, true);
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageInput input;
    Keys keys;
    c.touch(input);
    input.Deliver(keys.keyboard);
    const PlatformInput got = keys.keyboard.TakePlatformInput();
    EXPECT_EQ(got.menu, c.menu);
    EXPECT_FALSE(got.pause);
    EXPECT_TRUE(keys.Held().empty()) << "every finger has lifted";
    const std::vector<Change> returned = {{Key::Return, true}, {Key::Return, false}};
    EXPECT_EQ(keys.Take(), c.returned ? returned : std::vector<Change>{})
        << "a finger on the card is none of the game's keys";
  }
}

// The page shows the canvas a whole number of the screen's pixels for each of the
// playfield's: a point on it in CSS pixels, whatever the screen's pixel ratio, is the
// playfield's pixel under it.
TEST(WebInput, APointOnTheCanvasIsThePlayfieldsPixelUnderIt) {
  struct Case {
    const char* what;
    double x, y, width, height;
    FieldPoint at;
  };
  const Case cases[] = {
      {"the top-left corner", 0, 0, 180, 180, {0, 0}},
      {"factor 1", 90.5, 45.5, 180, 180, {90, 45}},
      {"factor 2", 181.5, 359.5, 360, 360, {90, 179}},
      {"factor 5 on a screen of 3 pixels to the CSS pixel", 150.5, 299.5, 300, 300, {90, 179}},
      {"the last CSS pixel's middle", 299.5, 0.5, 300, 300, {179, 0}},
      {"left of the canvas", -0.5, 10, 360, 360, {-1, 5}},
      {"right of it and below", 360, 1000, 360, 360, {180, 180}},
      {"a canvas not shown", 10, 10, 0, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldPointAt(c.x, c.y, c.width, c.height), c.at) << c.what;
  }
}

TEST(WebInput, ALostFocusOrAHiddenPageIsAFocusLossThatPauses) {
  PageInput input;
  Keys keys;
  input.KeyEvent("Space", "", true);
  input.Blur();
  input.Deliver(keys.keyboard);
  EXPECT_TRUE(keys.keyboard.TakePlatformInput().focus_lost);
  EXPECT_TRUE(keys.Held().empty());
}

TEST(WebInput, ReadsAGamepadInTheStandardLayout) {
  struct Case {
    const char* name;
    std::vector<double> axes;
    size_t buttons;            // how many the pad has
    std::vector<size_t> held;  // which of them are held
    PadKeys keys;
  };
  const Case cases[] = {
      {"nothing", {0, 0, 0, 0}, 17, {}, {}},
      {"D-pad left", {0, 0}, 17, {14}, Pad(true, false, false, false)},
      {"D-pad right", {0, 0}, 17, {15}, Pad(false, true, false, false)},
      {"south button fires", {}, 17, {0}, Pad(false, false, true, false)},
      {"Start starts", {}, 17, {9}, Pad(false, false, false, true)},
      {"other buttons do nothing", {0, 0}, 17, {1, 2, 3, 8, 16}, {}},
      {"D-pad up and down, for the pause menu",
       {0, 0},
       17,
       {12, 13},
       {.left = false, .right = false, .fire = false, .start = false, .up = true, .down = true}},
      {"stick past half-way left", {-0.7, 0}, 17, {}, Pad(true, false, false, false)},
      {"stick past half-way right", {0.51, 0}, 17, {}, Pad(false, true, false, false)},
      {"stick at half-way is not enough", {0.5, 0}, 17, {}, {}},
      {"stick short of half-way", {-0.45, 0.9}, 17, {}, {}},
      {"the stick's vertical axis does not steer", {0, 1.0}, 17, {}, {}},
      {"D-pad and fire together", {0}, 17, {15, 0}, Pad(false, true, true, false)},
      {"a pad with two buttons and no axes", {}, 2, {0, 1}, Pad(false, false, true, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<bool, 17> buttons{};
    for (size_t b : c.held)
      buttons[b] = true;
    EXPECT_EQ(ReadPad(c.axes, std::span<const bool>(buttons.data(), c.buttons)), c.keys);
  }
}

TEST(WebInput, GamepadsCountOnlyWhileThePageHasTheFocus) {
  PageInput input;
  Keys keys;
  const std::vector<PadKeys> start = {Pad(false, false, false, true)};
  input.Gamepads(start);
  input.Deliver(keys.keyboard);
  ASSERT_TRUE(keys.keyboard.QueryHeld(Key::Return));  // the game has seen the press
  keys.Take();

  input.Blur();
  input.Gamepads(start);
  input.Deliver(keys.keyboard);
  EXPECT_FALSE(keys.keyboard.Held(Key::Return));
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Return, false}}))
      << "the button still held is not pressed again";

  // With the focus back, the button still held is a press once more.
  input.Focus();
  input.Gamepads(start);
  input.Deliver(keys.keyboard);
  EXPECT_EQ(keys.Take(), (std::vector<Change>{{Key::Return, true}}));
}

}  // namespace
}  // namespace vorlimba
