// Every backend knows the same keys: each key of the keyboard, as SDL, Windows and the page
// name it, is the same thing to the platform. A key's place counts, never what the layout
// prints on it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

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
  uint16_t virtual_key;  // what the layout calls the key: it must not matter
};

TEST(KeyMaps, EveryBackendMapsTheSameKeys) {
  const KeyRole mute = KeyRole::Mute();
  const KeyRole other = KeyRole::Other();
  struct Case {
    const char* key;
    SDL_Scancode sdl;
    WindowsKey windows;
    std::string_view page;  // the DOM's code
    KeyRole role;
    // What the page makes of it, where it differs: it takes no screenshots, and its sound's
    // script hears M itself.
    std::optional<KeyRole> on_the_page = std::nullopt;
  };
  const Case cases[] = {
      {"Return",
       SDL_SCANCODE_RETURN,
       {0x1C, false, 0x0D},
       "Enter",
       KeyRole::Of(PhysicalKey::Return)},
      {"keypad Enter",
       SDL_SCANCODE_KP_ENTER,
       {0x1C, true, 0x0D},
       "NumpadEnter",
       KeyRole::Of(PhysicalKey::KeypadEnter)},
      {"Left", SDL_SCANCODE_LEFT, {0x4B, true, 0x25}, "ArrowLeft", KeyRole::Of(PhysicalKey::Left)},
      {"Right",
       SDL_SCANCODE_RIGHT,
       {0x4D, true, 0x27},
       "ArrowRight",
       KeyRole::Of(PhysicalKey::Right)},
      {"Space", SDL_SCANCODE_SPACE, {0x39, false, 0x20}, "Space", KeyRole::Of(PhysicalKey::Space)},
      {"P", SDL_SCANCODE_P, {0x19, false, 0x50}, "KeyP", KeyRole::Of(PlatformKey::Pause)},
      {"P's place on another layout",
       SDL_SCANCODE_P,
       {0x19, false, 0x41},
       "KeyP",
       KeyRole::Of(PlatformKey::Pause)},
      {"Pause", SDL_SCANCODE_PAUSE, {0x45, false, 0x13}, "Pause", KeyRole::Of(PlatformKey::Pause)},
      {"Escape",
       SDL_SCANCODE_ESCAPE,
       {0x01, false, 0x1B},
       "Escape",
       KeyRole::Of(PlatformKey::Pause)},
      {"F1", SDL_SCANCODE_F1, {0x3B, false, 0x70}, "F1", KeyRole::Of(PlatformKey::Help)},
      {"F12",
       SDL_SCANCODE_F12,
       {0x58, false, 0x7B},
       "F12",
       KeyRole::Of(PlatformKey::Screenshot),
       other},
      {"M", SDL_SCANCODE_M, {0x32, false, 0x4D}, "KeyM", mute, other},
      // Keys that are nothing of the game's nor the platform's.
      {"the keypad's 4", SDL_SCANCODE_KP_4, {0x4B, false, 0x64}, "Numpad4", other},
      {"the keypad's 6", SDL_SCANCODE_KP_6, {0x4D, false, 0x66}, "Numpad6", other},
      {"Up", SDL_SCANCODE_UP, {0x48, true, 0x26}, "ArrowUp", other},
      {"A", SDL_SCANCODE_A, {0x1E, false, 0x41}, "KeyA", other},
      {"A's place where AZERTY prints Q", SDL_SCANCODE_A, {0x1E, false, 0x51}, "KeyA", other},
      {"Tab", SDL_SCANCODE_TAB, {0x0F, false, 0x09}, "Tab", other},
      {"F2", SDL_SCANCODE_F2, {0x3C, false, 0x71}, "F2", other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyRoleForScancode(c.sdl, KMOD_NONE), c.role) << c.key << " on SDL";
    const win32::KeyMessage message =
        win32::ReadKeyMessage(c.windows.virtual_key, LParam(c.windows.scan, c.windows.extended));
    EXPECT_EQ(win32::KeyRoleFor(message), c.role) << c.key << " on Windows";
    EXPECT_EQ(KeyRoleForCode(c.page), c.on_the_page.value_or(c.role)) << c.key << " on the page";
  }
  // Codes name places exactly.
  for (std::string_view code : {"enter", "Space ", "", "keyp"})
    EXPECT_EQ(KeyRoleForCode(code), other) << "'" << code << "'";
}

// Ctrl or Alt with M is not M, on either window (the page's script decides for itself).
TEST(KeyMaps, MWithCtrlOrAltIsNotTheSoundsKey) {
  EXPECT_EQ(KeyRoleForScancode(SDL_SCANCODE_M, KMOD_LCTRL), KeyRole::Other());
  EXPECT_EQ(KeyRoleForScancode(SDL_SCANCODE_M, KMOD_RALT), KeyRole::Other());
  EXPECT_EQ(KeyRoleForScancode(SDL_SCANCODE_M, KMOD_LSHIFT), KeyRole::Mute());
  win32::KeyMessage m = win32::ReadKeyMessage(0x4D, LParam(0x32, false));
  m.ctrl = true;
  EXPECT_EQ(win32::KeyRoleFor(m), KeyRole::Other());
  m.ctrl = false;
  m.alt = true;
  EXPECT_EQ(win32::KeyRoleFor(m), KeyRole::Other());
  // Alt changes nothing for the game's keys.
  win32::KeyMessage space = win32::ReadKeyMessage(0x20, LParam(0x39, false));
  space.alt = true;
  EXPECT_EQ(win32::KeyRoleFor(space), KeyRole::Of(PhysicalKey::Space));
}

}  // namespace
}  // namespace vorlimba
