// The table of the keyboard's key names, and which key a backend's place and label make.
#include "platform/key_bindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/key_input.h"

namespace vorlimba {
namespace {

// Every name reads back as its key, in capitals or small letters, and no two keys share a name
// or a shown name; the platform's own keys and anything else are no name.
TEST(KeyNames, EveryNameIsOneKeysAndReadsBack) {
  std::set<std::string> names;
  std::set<std::string_view> shown;
  for (const NamedKeyboardKey& entry : KeyboardKeyNames()) {
    std::string lower(entry.name);
    for (char& c : lower)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_TRUE(names.insert(lower).second) << entry.name;
    EXPECT_TRUE(shown.insert(entry.shown).second) << entry.shown;
    EXPECT_EQ(KeyboardKeyNamed(entry.name), entry.key) << entry.name;
    EXPECT_EQ(KeyboardKeyNamed(lower), entry.key) << lower;
    EXPECT_EQ(KeyboardKeyName(entry.key), entry.name);
    EXPECT_FALSE(entry.shown.empty());
  }
  EXPECT_EQ(KeyboardKeyNamed("a"), KeyboardKey::A);
  EXPECT_EQ(KeyboardKeyNamed("LEFTSHIFT"), KeyboardKey::LeftShift);
  EXPECT_EQ(KeyboardKeyNamed("7"), KeyboardKey::Digit7);
  EXPECT_EQ(KeyboardKeyNamed("Keypad7"), KeyboardKey::Keypad7);
  for (std::string_view not_one :
       {"", "F1", "F9", "F11", "F12", "Esc", "Left ", "AA", "Shift", "é"})
    EXPECT_EQ(KeyboardKeyNamed(not_one), std::nullopt) << "'" << not_one << "'";
}

TEST(KeyNames, LettersByLabelOtherKeysByPlace) {
  struct Case {
    KeyboardKey place;
    char32_t label;
    KeyboardKey want;
  };
  const Case cases[] = {
      {KeyboardKey::M, U'm', KeyboardKey::M},
      {KeyboardKey::M, U'M', KeyboardKey::M},
      {KeyboardKey::None, U'm', KeyboardKey::M},  // AZERTY's M, where US has ";"
      {KeyboardKey::M, U',', KeyboardKey::None},  // AZERTY's "," at M's place
      {KeyboardKey::Q, U'a', KeyboardKey::A},
      {KeyboardKey::M, 0x44C, KeyboardKey::M},  // a Cyrillic letter: by its place
      {KeyboardKey::M, 0, KeyboardKey::M},
      {KeyboardKey::Digit2, 0xE9, KeyboardKey::Digit2},  // AZERTY's "é" on the 2
      {KeyboardKey::Digit1, U'&', KeyboardKey::Digit1},
      {KeyboardKey::Left, 0, KeyboardKey::Left},
      {KeyboardKey::Space, U' ', KeyboardKey::Space},
      {KeyboardKey::None, U',', KeyboardKey::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadKeyboardKey(c.place, c.label), c.want)
        << KeyboardKeyName(c.place) << " labelled " << static_cast<uint32_t>(c.label);
  }
}

TEST(KeyBindings, DefaultsAndChoices) {
  const KeyBindings defaults;
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Return), KeyRole::Of(PhysicalKey::Return));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::KeypadEnter), KeyRole::Of(PhysicalKey::KeypadEnter));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Space), KeyRole::Of(PhysicalKey::Space));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Escape), KeyRole::Of(PlatformKey::Escape));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Pause), KeyRole::Of(PlatformKey::Pause));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Up), KeyRole::Of(PlatformKey::Up));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::Down), KeyRole::Of(PlatformKey::Down));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::M), KeyRole::Mute());
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::M, /*command=*/true), KeyRole::Other());
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::F1), KeyRole::Of(PlatformKey::Help));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::F12), KeyRole::Of(PlatformKey::Screenshot));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::F9), KeyRole::Of(PlatformKey::Clip));
  EXPECT_EQ(defaults.RoleOf(KeyboardKey::A), KeyRole::Other());
  EXPECT_EQ(ShownKeys(defaults, KeyAction::Start), "Return");

  // A job's keys, each its own physical key, at most four; a key chosen twice does the first
  // job's; the platform's own keys are no one's to bind.
  ChosenKeys chosen;
  chosen[static_cast<size_t>(KeyAction::Start)] = {KeyboardKey::KeypadEnter, KeyboardKey::S,
                                                   KeyboardKey::F1};
  chosen[static_cast<size_t>(KeyAction::Fire)] = {KeyboardKey::Z, KeyboardKey::X, KeyboardKey::C,
                                                  KeyboardKey::V, KeyboardKey::B};
  chosen[static_cast<size_t>(KeyAction::Pause)] = {KeyboardKey::S, KeyboardKey::Tab};
  const KeyBindings bound(chosen);
  EXPECT_EQ(bound.RoleOf(KeyboardKey::KeypadEnter), KeyRole::Of(PhysicalKey::Return));
  EXPECT_EQ(bound.RoleOf(KeyboardKey::S), KeyRole::Of(PhysicalKey::KeypadEnter));
  EXPECT_EQ(bound.RoleOf(KeyboardKey::Return), KeyRole::Other());
  EXPECT_EQ(bound.RoleOf(KeyboardKey::F1), KeyRole::Of(PlatformKey::Help));
  EXPECT_EQ(bound.RoleOf(KeyboardKey::V), KeyRole::Of(PhysicalKey::Fire4));
  EXPECT_EQ(bound.RoleOf(KeyboardKey::B), KeyRole::Other());
  EXPECT_EQ(bound.RoleOf(KeyboardKey::Tab), KeyRole::Of(PlatformKey::Pause));
  EXPECT_EQ(bound.RoleOf(KeyboardKey::P), KeyRole::Other());
  EXPECT_EQ(bound.RoleOf(KeyboardKey::Escape), KeyRole::Of(PlatformKey::Escape))
      << "Escape still reaches the menu, and its Quit";
  EXPECT_EQ(ShownKeys(bound, KeyAction::Start), "Kp Enter, S");
  EXPECT_EQ(ShownKeys(bound, KeyAction::Pause), "Tab");
  for (const auto& [key, physical] : bound.game_keys())
    EXPECT_EQ(bound.RoleOf(key), KeyRole::Of(physical)) << KeyboardKeyName(key);
  EXPECT_EQ(bound.game_keys().size(), 2u + 1 + 1 + 4);
}

}  // namespace
}  // namespace vorlimba
