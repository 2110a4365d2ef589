// The page's input: which physical keys count, and how keys, touches and gamepads that hold the
// same game key at once come together in the key records.
#include "platform/web/input.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace vorlimba {
namespace {

constexpr std::array<Key, 4> kAllKeys = {Key::Return, Key::Space, Key::Left, Key::Right};

// The held state of every game key, read without touching the pressed records.
std::vector<Key> HeldKeys(const Keyboard& keys) {
  std::vector<Key> held;
  for (Key key : kAllKeys) {
    if (keys.Held(key)) held.push_back(key);
  }
  return held;
}

PadState Pad(int32_t slot, bool left, bool right, bool fire, bool start) {
  return {slot, PadKeys{left, right, fire, start}};
}

TEST(WebInput, KnowsTheGamesKeysByTheirPlaceOnTheKeyboard) {
  struct Case {
    std::string_view code;
    std::optional<PhysicalKey> key;
  };
  const Case cases[] = {
      {"Enter", PhysicalKey::Return},
      {"NumpadEnter", PhysicalKey::KeypadEnter},
      {"ArrowLeft", PhysicalKey::Left},
      {"ArrowRight", PhysicalKey::Right},
      {"Space", PhysicalKey::Space},
      // Codes name positions; these are other keys, or not codes at all.
      {"enter", std::nullopt},
      {"KeyA", std::nullopt},
      {"ArrowUp", std::nullopt},
      {"Numpad4", std::nullopt},
      {"Tab", std::nullopt},
      {"", std::nullopt},
      {"Space ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhysicalKeyForCode(c.code), c.key) << "code '" << c.code << "'";
    PageInput input;
    // Only the game's keys are kept from the browser.
    EXPECT_EQ(input.KeyEvent(c.code, true), c.key.has_value()) << "code '" << c.code << "'";
  }
}

TEST(WebInput, ChangesWaitForTheNextDeliveryInTheirOrder) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("ArrowRight", true);
  input.KeyEvent("Space", true);
  EXPECT_TRUE(input.pending());
  EXPECT_TRUE(HeldKeys(keys).empty()) << "nothing reaches the game between two pumps";

  input.Deliver(keys);
  EXPECT_FALSE(input.pending());
  EXPECT_EQ(HeldKeys(keys), (std::vector<Key>{Key::Space, Key::Right}));
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Right, true}, {Key::Space, true}}));

  input.Deliver(keys);
  EXPECT_TRUE(input.delivered().empty()) << "each delivery reports only its own changes";
}

TEST(WebInput, KeyTappedBetweenTwoPumpsIsSeenOnceAndNotHeld) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("Space", true);
  input.KeyEvent("Space", false);
  input.Deliver(keys);
  EXPECT_FALSE(keys.Held(Key::Space));
  EXPECT_TRUE(keys.QueryDown(Key::Space));
  EXPECT_FALSE(keys.QueryDown(Key::Space));
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Space, true}, {Key::Space, false}}));
}

TEST(WebInput, AutoRepeatPressesTheKeyAgain) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("ArrowLeft", true);
  input.Deliver(keys);
  EXPECT_TRUE(keys.QueryDown(Key::Left));
  // A query clears the record; the repeat sets it again and the key stays held throughout.
  EXPECT_TRUE(keys.QueryHeld(Key::Left));
  input.KeyEvent("ArrowLeft", true);
  input.Deliver(keys);
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Left, true}}));
  input.KeyEvent("ArrowLeft", false);
  input.Deliver(keys);
  EXPECT_FALSE(keys.Held(Key::Left)) << "one key up ends the key, however often it repeated";
}

TEST(WebInput, GameKeyStaysHeldUntilTheLastOfItsHoldersLetsGo) {
  struct Step {
    enum Kind { KeyDown, KeyUp, TouchStart, TouchEnd } kind;
    std::string_view code;  // for keys
    int64_t touch;          // for touches
    Key key;                // what a touch stands for
  };
  struct Case {
    const char* name;
    Key key;
    std::vector<Step> holds;     // each makes one more holder
    std::vector<Step> releases;  // all but the last leave the key held
  };
  const Case cases[] = {
      {"both Return keys",
       Key::Return,
       {{Step::KeyDown, "Enter", 0, Key::Return}, {Step::KeyDown, "NumpadEnter", 0, Key::Return}},
       {{Step::KeyUp, "Enter", 0, Key::Return}, {Step::KeyUp, "NumpadEnter", 0, Key::Return}}},
      {"Space and the fire button",
       Key::Space,
       {{Step::KeyDown, "Space", 0, Key::Space}, {Step::TouchStart, "", 7, Key::Space}},
       {{Step::KeyUp, "Space", 0, Key::Space}, {Step::TouchEnd, "", 7, Key::Space}}},
      {"two fingers on the right button",
       Key::Right,
       {{Step::TouchStart, "", 1, Key::Right}, {Step::TouchStart, "", 2, Key::Right}},
       {{Step::TouchEnd, "", 2, Key::Right}, {Step::TouchEnd, "", 1, Key::Right}}},
      {"a tap on the playfield and Return",
       Key::Return,
       {{Step::TouchStart, "", 3, Key::Return}, {Step::KeyDown, "Enter", 0, Key::Return}},
       {{Step::TouchEnd, "", 3, Key::Return}, {Step::KeyUp, "Enter", 0, Key::Return}}},
  };
  auto apply = [](PageInput& input, const Step& step) {
    switch (step.kind) {
      case Step::KeyDown:
        input.KeyEvent(step.code, true);
        break;
      case Step::KeyUp:
        input.KeyEvent(step.code, false);
        break;
      case Step::TouchStart:
        input.TouchStart(step.touch, step.key);
        break;
      case Step::TouchEnd:
        input.TouchEnd(step.touch);
        break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageInput input;
    Keyboard keys;
    for (const Step& step : c.holds)
      apply(input, step);
    input.Deliver(keys);
    EXPECT_EQ(HeldKeys(keys), std::vector<Key>{c.key});
    for (size_t i = 0; i < c.releases.size(); ++i) {
      apply(input, c.releases[i]);
      input.Deliver(keys);
      const bool last = i + 1 == c.releases.size();
      EXPECT_EQ(keys.Held(c.key), !last) << "after release " << i;
      // The game sees one key going up, when the last holder lets go.
      const std::vector<KeyChange> went_up = {{c.key, false}};
      EXPECT_EQ(input.delivered(), last ? went_up : std::vector<KeyChange>{});
    }
  }
}

TEST(WebInput, TouchEndOfATouchNeverSeenChangesNothing) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("ArrowRight", true);
  input.TouchEnd(42);
  input.KeyEvent("Enter", false);  // went down before the page had the focus
  input.Deliver(keys);
  EXPECT_EQ(HeldKeys(keys), std::vector<Key>{Key::Right});
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Right, true}}));
}

TEST(WebInput, LosingTheFocusLetsGoOfEverything) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("ArrowLeft", true);
  input.KeyEvent("Enter", true);
  input.TouchStart(5, Key::Space);
  input.Deliver(keys);
  ASSERT_EQ(HeldKeys(keys).size(), 3u);

  input.Blur();
  input.Deliver(keys);
  EXPECT_TRUE(HeldKeys(keys).empty());
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{
                                   {Key::Return, false}, {Key::Space, false}, {Key::Left, false}}));

  // Their ups, when they come, are no news; a key pressed afresh counts again.
  input.KeyEvent("ArrowLeft", false);
  input.TouchEnd(5);
  input.KeyEvent("ArrowRight", true);
  input.Deliver(keys);
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Right, true}}));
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
      {"D-pad left", {0, 0}, 17, {14}, {true, false, false, false}},
      {"D-pad right", {0, 0}, 17, {15}, {false, true, false, false}},
      {"south button fires", {}, 17, {0}, {false, false, true, false}},
      {"Start starts", {}, 17, {9}, {false, false, false, true}},
      {"other buttons do nothing", {0, 0}, 17, {1, 2, 3, 8, 12, 13, 16}, {}},
      {"stick past half-way left", {-0.7, 0}, 17, {}, {true, false, false, false}},
      {"stick past half-way right", {0.51, 0}, 17, {}, {false, true, false, false}},
      {"stick at half-way is not enough", {0.5, 0}, 17, {}, {}},
      {"stick short of half-way", {-0.45, 0.9}, 17, {}, {}},
      {"the stick's vertical axis does not steer", {0, 1.0}, 17, {}, {}},
      {"D-pad and fire together", {0}, 17, {15, 0}, {false, true, true, false}},
      {"a pad with two buttons and no axes", {}, 2, {0, 1}, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<bool, 17> buttons{};
    for (size_t b : c.held)
      buttons[b] = true;
    EXPECT_EQ(ReadPad(c.axes, std::span<const bool>(buttons.data(), c.buttons)), c.keys);
  }
}

TEST(WebInput, GamepadButtonsPressOnceAndLetGoWhenThePadGoes) {
  PageInput input;
  Keyboard keys;
  const std::vector<PadState> right_and_fire = {Pad(0, false, true, true, false)};
  input.Gamepads(right_and_fire);
  input.Deliver(keys);
  EXPECT_EQ(HeldKeys(keys), (std::vector<Key>{Key::Space, Key::Right}));
  EXPECT_TRUE(keys.QueryDown(Key::Space));

  // Held on, a button is not pressed again at every pump.
  input.Gamepads(right_and_fire);
  input.Deliver(keys);
  EXPECT_TRUE(input.delivered().empty());
  EXPECT_TRUE(keys.QueryHeld(Key::Space));

  // The pad is unplugged, or its batteries die: what it held comes up.
  input.Gamepads({});
  input.Deliver(keys);
  EXPECT_TRUE(HeldKeys(keys).empty());
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Right, false}, {Key::Space, false}}));
}

TEST(WebInput, TwoGamepadsAndTheKeyboardShareAKey) {
  PageInput input;
  Keyboard keys;
  input.KeyEvent("ArrowRight", true);
  input.Gamepads(
      std::vector<PadState>{Pad(0, false, true, false, false), Pad(2, false, true, false, false)});
  input.Deliver(keys);
  EXPECT_TRUE(keys.Held(Key::Right));

  input.KeyEvent("ArrowRight", false);
  input.Gamepads(std::vector<PadState>{Pad(2, false, true, false, false)});
  input.Deliver(keys);
  EXPECT_TRUE(keys.Held(Key::Right)) << "the pad in slot 2 still holds it";

  input.Gamepads(std::vector<PadState>{Pad(2, false, false, false, false)});
  input.Deliver(keys);
  EXPECT_FALSE(keys.Held(Key::Right));
}

TEST(WebInput, GamepadsCountOnlyWhileThePageHasTheFocus) {
  PageInput input;
  Keyboard keys;
  const std::vector<PadState> start = {Pad(0, false, false, false, true)};
  input.Gamepads(start);
  input.Deliver(keys);
  ASSERT_TRUE(keys.QueryHeld(Key::Return));  // the game has seen the press

  input.Blur();
  input.Gamepads(start);
  input.Deliver(keys);
  EXPECT_FALSE(keys.Held(Key::Return));
  EXPECT_FALSE(keys.QueryDown(Key::Return)) << "the button still held is not a new press";

  // With the focus back, the button still held is a press once more.
  input.Focus();
  input.Gamepads(start);
  input.Deliver(keys);
  EXPECT_TRUE(keys.Held(Key::Return));
  EXPECT_EQ(input.delivered(), (std::vector<KeyChange>{{Key::Return, true}}));
}

}  // namespace
}  // namespace vorlimba
