// Every backend knows the same keys: each key of the keyboard, as SDL, Windows and the page
// name it, is the same thing to the platform. The game's keys count by their place, whatever
// the layout prints on them; the letters (P and M) by the label the layout prints.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_bindings.h"
#include "platform/key_input.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/web/input.h"
#include "platform/win32/keymap.h"

namespace vorlimba {
namespace {

// A key message's lParam: the scan code in bits 16-23, the extended flag in bit 24.
int64_t LParam(unsigned scan, bool extended) {
  return static_cast<int64_t>((uint64_t{scan} << 16) | (uint64_t{extended} << 24) | 1);
}

struct WindowsKey {
  unsigned scan;
  bool extended;
  uint16_t virtual_key;  // what the layout calls the key: it names the letters
  char32_t printed = 0;  // what the layout prints on a key that is no letter
};

// One key on every backend: its place, and its label on the layout it is pressed on.
struct AnyKey {
  const char* key;
  SDL_Scancode sdl_place;
  SDL_Keycode sdl_label;
  WindowsKey windows;
  std::string_view page_code;
  std::string_view page_key;  // the DOM's `key`: what the key types
};

// The key on each backend as `bindings` bind them.
void ExpectRoles(const KeyBindings& bindings, const AnyKey& k, const KeyRole& role,
                 std::optional<KeyRole> on_the_page = std::nullopt) {
  EXPECT_EQ(KeyRoleForKey(bindings, k.sdl_place, k.sdl_label, KMOD_NONE), role)
      << k.key << " on SDL";
  win32::KeyMessage message =
      win32::ReadKeyMessage(k.windows.virtual_key, LParam(k.windows.scan, k.windows.extended));
  message.printed = k.windows.printed;
  EXPECT_EQ(win32::KeyRoleFor(bindings, message), role) << k.key << " on Windows";
  EXPECT_EQ(KeyRoleForKey(bindings, k.page_code, k.page_key), on_the_page.value_or(role))
      << k.key << " on the page";
}

TEST(KeyMaps, EveryBackendMapsTheSameKeys) {
  const KeyRole mute = KeyRole::Mute();
  const KeyRole other = KeyRole::Other();
  struct Case {
    AnyKey key;
    KeyRole role;
    // What the page makes of it, where it differs: it takes no screenshots and no clips.
    std::optional<KeyRole> on_the_page = std::nullopt;
  };
  const Case cases[] = {
      {{"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, {0x1C, false, 0x0D}, "Enter", "Enter"},
       KeyRole::Of(PhysicalKey::Return)},
      {{"keypad Enter",
        SDL_SCANCODE_KP_ENTER,
        SDLK_KP_ENTER,
        {0x1C, true, 0x0D},
        "NumpadEnter",
        "Enter"},
       KeyRole::Of(PhysicalKey::KeypadEnter)},
      {{"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, {0x4B, true, 0x25}, "ArrowLeft", "ArrowLeft"},
       KeyRole::Of(PhysicalKey::Left)},
      {{"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, {0x4D, true, 0x27}, "ArrowRight", "ArrowRight"},
       KeyRole::Of(PhysicalKey::Right)},
      {{"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, {0x39, false, 0x20, U' '}, "Space", " "},
       KeyRole::Of(PhysicalKey::Space)},
      {{"P", SDL_SCANCODE_P, SDLK_p, {0x19, false, 0x50}, "KeyP", "p"},
       KeyRole::Of(PlatformKey::Pause)},
      {{"P with Shift (or Caps Lock)", SDL_SCANCODE_P, SDLK_p, {0x19, false, 0x50}, "KeyP", "P"},
       KeyRole::Of(PlatformKey::Pause)},
      // The letters by their label: the layout's P and M wherever they are.
      {{"P's place where a layout prints A",
        SDL_SCANCODE_P,
        SDLK_a,
        {0x19, false, 0x41},
        "KeyP",
        "a"},
       other},
      {{"P where a layout prints it at R's place",
        SDL_SCANCODE_R,
        SDLK_p,
        {0x13, false, 0x50},
        "KeyR",
        "p"},
       KeyRole::Of(PlatformKey::Pause)},
      {{"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, {0x45, false, 0x13}, "Pause", "Pause"},
       KeyRole::Of(PlatformKey::Pause)},
      {{"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, {0x01, false, 0x1B}, "Escape", "Escape"},
       KeyRole::Of(PlatformKey::Escape)},
      {{"F1", SDL_SCANCODE_F1, SDLK_F1, {0x3B, false, 0x70}, "F1", "F1"},
       KeyRole::Of(PlatformKey::Help)},
      {{"F12", SDL_SCANCODE_F12, SDLK_F12, {0x58, false, 0x7B}, "F12", "F12"},
       KeyRole::Of(PlatformKey::Screenshot),
       other},
      {{"F9", SDL_SCANCODE_F9, SDLK_F9, {0x43, false, 0x78}, "F9", "F9"},
       KeyRole::Of(PlatformKey::Clip),
       other},
      {{"M", SDL_SCANCODE_M, SDLK_m, {0x32, false, 0x4D}, "KeyM", "m"}, mute},
      // On a French (AZERTY) layout M is where a US keyboard has the semicolon, and the key at
      // M's place prints a comma.
      {{"M on AZERTY", SDL_SCANCODE_SEMICOLON, SDLK_m, {0x27, false, 0x4D}, "Semicolon", "m"},
       mute},
      {{"the comma at M's place on AZERTY",
        SDL_SCANCODE_M,
        SDLK_COMMA,
        {0x32, false, 0xBC, U','},
        "KeyM",
        ","},
       other},
      // A layout of another script prints no Latin letter: its letter keys count by place.
      {{"M's place on a Russian layout",
        SDL_SCANCODE_M,
        0x44C,
        {0x32, false, 0x4D, U'\x44C'},
        "KeyM",
        "\xD1\x8C"},
       mute},
      // Keys that are nothing of the game's nor the platform's.
      {{"the keypad's 4", SDL_SCANCODE_KP_4, SDLK_KP_4, {0x4B, false, 0x64}, "Numpad4", "4"},
       other},
      {{"the keypad's 6", SDL_SCANCODE_KP_6, SDLK_KP_6, {0x4D, false, 0x66}, "Numpad6", "6"},
       other},
      // Up and down move through the pause menu; the keypad's 8 is nothing.
      {{"Up", SDL_SCANCODE_UP, SDLK_UP, {0x48, true, 0x26}, "ArrowUp", "ArrowUp"},
       KeyRole::Of(PlatformKey::Up)},
      {{"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, {0x50, true, 0x28}, "ArrowDown", "ArrowDown"},
       KeyRole::Of(PlatformKey::Down)},
      {{"A", SDL_SCANCODE_A, SDLK_a, {0x1E, false, 0x41}, "KeyA", "a"}, other},
      {{"A's place where AZERTY prints Q",
        SDL_SCANCODE_A,
        SDLK_q,
        {0x1E, false, 0x51},
        "KeyA",
        "q"},
       other},
      {{"Tab", SDL_SCANCODE_TAB, SDLK_TAB, {0x0F, false, 0x09}, "Tab", "Tab"}, other},
      {{"F2", SDL_SCANCODE_F2, SDLK_F2, {0x3C, false, 0x71}, "F2", "F2"}, other},
  };
  const KeyBindings defaults;
  for (const Case& c : cases)
    ExpectRoles(defaults, c.key, c.role, c.on_the_page);
  // Codes name places exactly.
  for (std::string_view code : {"enter", "Space ", "", "keyp"})
    EXPECT_EQ(KeyRoleForKey(defaults, code, ""), other) << "'" << code << "'";
}

// Keys a player binds are the same on every backend: a letter by its label, any other key by
// its place, each a physical key of its own so that a game key is held while any of its keys
// is; a key bound to a job does no other, and the defaults it leaves stay.
TEST(KeyMaps, EveryBackendReadsTheKeysAsBound) {
  ChosenKeys chosen;
  chosen[static_cast<size_t>(KeyAction::Left)] = {KeyboardKey::A, KeyboardKey::Left};
  chosen[static_cast<size_t>(KeyAction::Fire)] = {KeyboardKey::LeftCtrl, KeyboardKey::Keypad0};
  chosen[static_cast<size_t>(KeyAction::Pause)] = {KeyboardKey::F5};
  chosen[static_cast<size_t>(KeyAction::Mute)] = {KeyboardKey::Digit9, KeyboardKey::Right};
  const KeyBindings bindings(chosen);
  const AnyKey a = {"A", SDL_SCANCODE_A, SDLK_a, {0x1E, false, 0x41}, "KeyA", "a"};
  const AnyKey a_azerty = {"A on AZERTY", SDL_SCANCODE_Q, SDLK_a, {0x10, false, 0x41}, "KeyQ", "a"};
  const AnyKey left = {"Left",      SDL_SCANCODE_LEFT, SDLK_LEFT, {0x4B, true, 0x25},
                       "ArrowLeft", "ArrowLeft"};
  const AnyKey ctrl = {"left Ctrl",         SDL_SCANCODE_LCTRL, SDLK_LCTRL,
                       {0x1D, false, 0x11}, "ControlLeft",      "Control"};
  const AnyKey right_ctrl = {"right Ctrl",       SDL_SCANCODE_RCTRL, SDLK_RCTRL,
                             {0x1D, true, 0x11}, "ControlRight",     "Control"};
  const AnyKey keypad0 = {"keypad 0",          SDL_SCANCODE_KP_0, SDLK_KP_0,
                          {0x52, false, 0x60}, "Numpad0",         "0"};
  const AnyKey space = {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, {0x39, false, 0x20, U' '}, "Space",
                        " "};
  const AnyKey f5 = {"F5", SDL_SCANCODE_F5, SDLK_F5, {0x3F, false, 0x74}, "F5", "F5"};
  const AnyKey p = {"P", SDL_SCANCODE_P, SDLK_p, {0x19, false, 0x50}, "KeyP", "p"};
  // The digits by their place: a French keyboard types "ç" where a US one types 9.
  const AnyKey nine = {"9 on AZERTY", SDL_SCANCODE_9, 0xE7, {0x0A, false, 0x39, U'\xE7'},
                       "Digit9",      "\xC3\xA7"};
  const AnyKey right = {"Right",      SDL_SCANCODE_RIGHT, SDLK_RIGHT, {0x4D, true, 0x27},
                        "ArrowRight", "ArrowRight"};
  const AnyKey ret = {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, {0x1C, false, 0x0D}, "Enter",
                      "Enter"};
  ExpectRoles(bindings, a, KeyRole::Of(PhysicalKey::Left));
  ExpectRoles(bindings, a_azerty, KeyRole::Of(PhysicalKey::Left));
  ExpectRoles(bindings, left, KeyRole::Of(PhysicalKey::Left2));
  ExpectRoles(bindings, ctrl, KeyRole::Of(PhysicalKey::Space));
  ExpectRoles(bindings, right_ctrl, KeyRole::Other());
  ExpectRoles(bindings, keypad0, KeyRole::Of(PhysicalKey::Fire2));
  ExpectRoles(bindings, space, KeyRole::Other());  // fire's default, replaced
  ExpectRoles(bindings, f5, KeyRole::Of(PlatformKey::Pause));
  ExpectRoles(bindings, p, KeyRole::Other());
  ExpectRoles(bindings, nine, KeyRole::Mute());
  ExpectRoles(bindings, right, KeyRole::Mute());  // right's default, taken by mute
  ExpectRoles(bindings, ret, KeyRole::Of(PhysicalKey::Return));
  EXPECT_TRUE(bindings.Keys(KeyAction::Right).empty());
  EXPECT_EQ(bindings.Keys(KeyAction::Start),
            (std::vector<KeyboardKey>{KeyboardKey::Return, KeyboardKey::KeypadEnter}));
}

// A game key is held while any of its bound keys is: the left arrow let go leaves A's Left.
TEST(KeyMaps, AGameKeyIsHeldWhileAnyOfItsKeysIs) {
  ChosenKeys chosen;
  chosen[static_cast<size_t>(KeyAction::Left)] = {KeyboardKey::A, KeyboardKey::Left};
  const KeyBindings bindings(chosen);
  Keyboard keys;
  const KeyRole a = KeyRoleForKey(bindings, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
  const KeyRole left = KeyRoleForKey(bindings, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE);
  ASSERT_EQ(a.kind, KeyRole::Kind::Game);
  ASSERT_EQ(left.kind, KeyRole::Kind::Game);
  TakeKey({a, false, true}, keys);
  TakeKey({left, false, true}, keys);
  TakeKey({left, false, false}, keys);
  EXPECT_TRUE(keys.Held(Key::Left));
  TakeKey({a, false, false}, keys);
  EXPECT_FALSE(keys.Held(Key::Left));
}

// Ctrl or Alt with M is not M, on every backend.
// The pause menu's Left and Right are the keys bound to left and right, on every backend: a
// key whose job another took changes no value there.
TEST(KeyMaps, ThePauseMenuHearsTheKeysAsBound) {
  ChosenKeys chosen;
  chosen[static_cast<size_t>(KeyAction::Left)] = {KeyboardKey::A};
  chosen[static_cast<size_t>(KeyAction::Right)] = {KeyboardKey::D, KeyboardKey::Right};
  chosen[static_cast<size_t>(KeyAction::Fire)] = {KeyboardKey::LeftCtrl};
  const KeyBindings bindings(chosen);
  const auto menu_keys = [&](const KeyRole& role) {
    Keyboard keys;
    TakeKey({role, false, true}, keys);
    std::vector<MenuKey> heard;
    for (const MenuPress& press : keys.TakePlatformInput().menu)
      heard.push_back(press.key);
    return heard;
  };
  using Heard = std::vector<MenuKey>;
  EXPECT_EQ(menu_keys(KeyRoleForKey(bindings, SDL_SCANCODE_Q, SDLK_a, KMOD_NONE)),
            Heard{MenuKey::Left});  // A on AZERTY
  EXPECT_EQ(menu_keys(KeyRoleForKey(bindings, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE)), Heard{});
  win32::KeyMessage right = win32::ReadKeyMessage(0x27, LParam(0x4D, true));
  EXPECT_EQ(menu_keys(win32::KeyRoleFor(bindings, right)), Heard{MenuKey::Right});
  EXPECT_EQ(menu_keys(KeyRoleForKey(bindings, "KeyD", "d")), Heard{MenuKey::Right});
  EXPECT_EQ(menu_keys(KeyRoleForKey(bindings, "ControlLeft", "Control")), Heard{MenuKey::Choose});
  EXPECT_EQ(menu_keys(KeyRoleForKey(bindings, "Space", " ")), Heard{});
}

TEST(KeyMaps, MWithCtrlOrAltIsNotTheSoundsKey) {
  const KeyBindings keys;
  EXPECT_EQ(KeyRoleForKey(keys, SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL), KeyRole::Other());
  EXPECT_EQ(KeyRoleForKey(keys, SDL_SCANCODE_M, SDLK_m, KMOD_RALT), KeyRole::Other());
  EXPECT_EQ(KeyRoleForKey(keys, SDL_SCANCODE_M, SDLK_m, KMOD_LSHIFT), KeyRole::Mute());
  win32::KeyMessage m = win32::ReadKeyMessage(0x4D, LParam(0x32, false));
  m.ctrl = true;
  EXPECT_EQ(win32::KeyRoleFor(keys, m), KeyRole::Other());
  m.ctrl = false;
  m.alt = true;
  EXPECT_EQ(win32::KeyRoleFor(keys, m), KeyRole::Other());
  EXPECT_EQ(KeyRoleForKey(keys, "KeyM", "m", /*command=*/true), KeyRole::Other());
  EXPECT_EQ(KeyRoleForKey(keys, "KeyM", "M", /*command=*/false), KeyRole::Mute());
  // Alt changes nothing for the game's keys.
  win32::KeyMessage space = win32::ReadKeyMessage(0x20, LParam(0x39, false));
  space.alt = true;
  EXPECT_EQ(win32::KeyRoleFor(keys, space), KeyRole::Of(PhysicalKey::Space));
}

}  // namespace
}  // namespace vorlimba
