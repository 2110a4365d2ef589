// The one way keys reach the core: the rules every backend's keys follow once its table has
// said what a key is, the queue of changes that wait for the next delivery, and the set of
// gamepads that holds a pad key while any pad does.
#include "platform/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace vorlimba {
namespace {

// Writes down what reaches it.
struct Written : KeySink {
  // The key goes down as its enum number, so a failed comparison prints a number, not a name.
  // Key() below builds the expected line in the same form, and the two must change together.
  void Physical(PhysicalKey key, bool down) override {
    lines.push_back("key " + std::to_string(static_cast<int>(key)) + (down ? " down" : " up"));
  }
  void PlatformPress(PlatformKey key) override {
    lines.push_back("platform " + std::to_string(static_cast<int>(key)));
  }
  // Losing the focus is one line of its own: no "up" line is written here for the keys still held.
  void LoseFocus() override { lines.push_back("focus lost"); }
  void CardTap(FieldPoint at) override {
    lines.push_back("tap " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
  std::vector<std::string> lines;
};

std::string Key(PhysicalKey key, bool down) {
  return "key " + std::to_string(static_cast<int>(key)) + (down ? " down" : " up");
}
// Platform keys have no up or down in their line, since the sink hears of them only as presses.
std::string Platform(PlatformKey key) {
  return "platform " + std::to_string(static_cast<int>(key));
}

TEST(TakeKey, TheRulesOfEveryWindowsKeys) {
  const KeyRole space = KeyRole::Of(PhysicalKey::Space);
  const KeyRole pause = KeyRole::Of(PlatformKey::Pause);
  struct Case {
    const char* what;
    // In the rows' order: the key's role, whether it is the window's own combination, whether it
    // goes down, whether that is an auto-repeat, and whether the window is the game's. Rows that
    // stop early count as no repeat, in the game's window.
    KeyEvent event;
    // What is left for the backend to do. It is separate from what reaches the sink: M answers
    // Mute and still writes a press of Other.
    KeyAnswer answer;
    std::vector<std::string> written;
  };
  // Down and up are not treated alike. A press in another window is dropped, but a game key's
  // coming up passes from there too, or a key held as the windows changed would stay down. So an
  // "up" may come without its "down", as after Alt+Return.
  const Case cases[] = {
      {"a game key goes down",
       {space, false, true},
       KeyAnswer::Taken,
       {Key(PhysicalKey::Space, true)}},
      {"its auto-repeat is a new press",
       {space, false, true, true},
       KeyAnswer::Taken,
       {Key(PhysicalKey::Space, true)}},
      {"it comes up", {space, false, false}, KeyAnswer::Taken, {Key(PhysicalKey::Space, false)}},
      {"it goes down in another window", {space, false, true, false, false}, KeyAnswer::Taken, {}},
      {"it comes up in another window",
       {space, false, false, false, false},
       KeyAnswer::Taken,
       {Key(PhysicalKey::Space, false)}},
      {"the window's own key (Alt+Return) is not the game's",
       {KeyRole::Of(PhysicalKey::Return), true, true},
       KeyAnswer::Window,
       {}},
      {"held down, it changes the window once",
       {KeyRole::Of(PhysicalKey::Return), true, true, true},
       KeyAnswer::Taken,
       {}},
      {"nor for another window",
       {KeyRole::Other(), true, true, false, false},
       KeyAnswer::Taken,
       {}},
      {"its coming up is the game key's",
       {KeyRole::Of(PhysicalKey::Return), true, false},
       KeyAnswer::Taken,
       {Key(PhysicalKey::Return, false)}},
      {"M mutes", {KeyRole::Mute(), false, true}, KeyAnswer::Mute, {Platform(PlatformKey::Other)}},
      {"held, it mutes once", {KeyRole::Mute(), false, true, true}, KeyAnswer::Taken, {}},
      {"its coming up does nothing", {KeyRole::Mute(), false, false}, KeyAnswer::Taken, {}},
      {"a pause key", {pause, false, true}, KeyAnswer::Taken, {Platform(PlatformKey::Pause)}},
      {"held, it pauses once", {pause, false, true, true}, KeyAnswer::Taken, {}},
      {"in another window, it does nothing",
       {pause, false, true, false, false},
       KeyAnswer::Taken,
       {}},
      {"any other key closes the help card, and is the system's",
       {KeyRole::Other(), false, true},
       KeyAnswer::NotOurs,
       {Platform(PlatformKey::Other)}},
      {"coming up, it is only the system's",
       {KeyRole::Other(), false, false},
       KeyAnswer::NotOurs,
       {}},
  };
  for (const Case& c : cases) {
    // A new sink for each case keeps one case's lines out of the next one's comparison.
    Written sink;
    EXPECT_EQ(TakeKey(c.event, sink), c.answer) << c.what;
    EXPECT_EQ(sink.lines, c.written) << c.what;
  }
}

TEST(InputQueue, ChangesWaitForTheNextDeliveryInTheirOrder) {
  InputQueue queue;
  Keyboard keys;
  // Space goes down before the focus is lost and Left after it, so the checks below tell whether
  // the queue keeps that order: delivered the other way round, Space would stay held and Left
  // would not.
  queue.Physical(PhysicalKey::Space, true);
  queue.LoseFocus();
  queue.Physical(PhysicalKey::Left, true);
  queue.CardTap({50, 81});
  queue.PlatformPress(PlatformKey::Help);
  EXPECT_FALSE(keys.Held(vorlimba::Key::Left));
  EXPECT_TRUE(queue.pending());
  EXPECT_TRUE(queue.Deliver(keys));
  EXPECT_FALSE(queue.pending());
  EXPECT_FALSE(keys.Held(vorlimba::Key::Space)) << "let go with the focus";
  EXPECT_TRUE(keys.Held(vorlimba::Key::Left)) << "pressed after it";
  // Space was let go with the focus, yet its press is still among the menu's, for the menu gets
  // the presses themselves and not the keys held now. The lost focus and Help come as flags beside
  // them.
  const PlatformInput input = keys.TakePlatformInput();
  EXPECT_TRUE(input.focus_lost && input.help);
  // The menu hears the keys and the tap on the card in their order; the game never hears
  // of the tap.
  EXPECT_EQ(input.menu, (std::vector<MenuPress>{{MenuKey::Choose, PhysicalKey::Space, false},
                                                {MenuKey::Left, PhysicalKey::Left, false},
                                                {MenuKey::Tap, std::nullopt, false, {50, 81}}}));
  // The tap stands for no key, so it must not leave Return held.
  EXPECT_FALSE(keys.Held(vorlimba::Key::Return));
  EXPECT_FALSE(queue.Deliver(keys)) << "nothing more";
}

// What the pads hold, step by step, and what the set hands on.
TEST(PadSet, PadsAreOneSetOfKeys) {
  const uint16_t left = PadSet::Bit(PhysicalKey::PadLeft);
  const uint16_t fire = PadSet::Bit(PhysicalKey::PadFire);
  const uint16_t start = PadSet::Bit(PhysicalKey::PadStart);
  struct Step {
    const char* what;
    enum { Set, Remove, Forget } action;
    int64_t pad;
    // The whole set of keys this pad holds now, not a change to it; 0 means that it holds none.
    uint16_t held;
    // Only what differs from the keys handed on before. With pad 7 on fire, pad 2's fire and left
    // add just PadLeft down; pad 7's 0 then changes nothing, as pad 2 still holds fire.
    std::vector<std::string> handed_on;
  };
  const Step steps[] = {
      {"a pad fires", Step::Set, 7, fire, {Key(PhysicalKey::PadFire, true)}},
      {"read again the same, nothing changes", Step::Set, 7, fire, {}},
      {"a second pad fires too: down once",
       Step::Set,
       2,
       fire | left,
       {Key(PhysicalKey::PadLeft, true)}},
      {"the first lets go: the second still holds it", Step::Set, 7, 0, {}},
      {"the second goes away: what it held lets go",
       Step::Remove,
       2,
       0,
       {Key(PhysicalKey::PadLeft, false), Key(PhysicalKey::PadFire, false)}},
      {"Start, in the order of the pad keys",
       Step::Set,
       7,
       start | left,
       {Key(PhysicalKey::PadLeft, true), Key(PhysicalKey::PadStart, true)}},
      {"the focus goes: the pads are forgotten, nothing is handed on", Step::Forget, 0, 0, {}},
      {"back with the focus, a button still held is a new press",
       Step::Set,
       7,
       start,
       {Key(PhysicalKey::PadStart, true)}},
      {"a pad never seen goes away: nothing", Step::Remove, 99, 0, {}},
  };
  // One set lives through all the steps, so each row starts from what the rows before it left, and
  // moving a row changes what the later ones expect.
  PadSet pads;
  for (const Step& step : steps) {
    switch (step.action) {
      case Step::Set:
        pads.Set(step.pad, step.held);
        break;
      case Step::Remove:
        pads.Remove(step.pad);
        break;
      case Step::Forget:
        // This also drops what was handed on. Left and Start, still down from the step before, get
        // no "up" line, and the next Set with Start is a new press.
        pads.ForgetHeld();
        break;
    }
    Written sink;
    pads.Forward(sink);
    EXPECT_EQ(sink.lines, step.handed_on) << step.what;
  }
}

}  // namespace
}  // namespace vorlimba
