// The Windows window's tables, tested on any system: which key messages are the window's own,
// what an XInput pad's reading holds, and the words for the sound device's failures. (Which keys
// are the game's and the platform's, the backends' check of their key maps tells.)
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/keys.h"
#include "platform/win32/keymap.h"
#include "platform/win32/wave_errors.h"
#include "platform/win32/xinput_pads.h"

namespace vorlimba::win32 {
namespace {

// lParam of a key message: the scan code in bits 16-23, the extended flag in bit 24, Alt in
// bit 29.
int64_t LParam(unsigned scan, bool extended, bool alt = false) {
  return static_cast<int64_t>((uint64_t{scan} << 16) | (uint64_t{extended} << 24) |
                              (uint64_t{alt} << 29) | 1);
}

TEST(Win32Keys, CtrlPlusCtrlMinusF11AndAltEnterAreTheWindows) {
  struct Case {
    unsigned scan;
    bool extended;
    uint16_t virtual_key;
    char32_t printed;
    bool ctrl, alt;
    std::optional<WindowKey> want;
  };
  const Case cases[] = {
      {0x0D, false, 0xBB, U'=', true, false, WindowKey::Grow},            // US: the = key
      {0x4E, false, 0x6B, U'+', true, false, WindowKey::Grow},            // the keypad's Plus
      {0x1B, false, 0xBB, U'+', true, false, WindowKey::Grow},            // German: + right of Ü
      {0x0C, false, 0xBD, U'-', true, false, WindowKey::Shrink},          // US: the - key
      {0x4A, false, 0x6D, U'-', true, false, WindowKey::Shrink},          // the keypad's Minus
      {0x35, false, 0xBD, U'-', true, false, WindowKey::Shrink},          // German: - left of Shift
      {0x57, false, 0x7A, 0, false, false, WindowKey::ToggleFullScreen},  // F11
      {0x1C, false, 0x0D, U'\r', false, true, WindowKey::ToggleFullScreen},  // Alt+Return
      {0x1C, true, 0x0D, U'\r', false, true, WindowKey::ToggleFullScreen},   // Alt+keypad Enter
      {0x0D, false, 0xBB, U'=', false, false, std::nullopt},                 // = without Ctrl
      {0x4E, false, 0x6B, U'+', false, false, std::nullopt},
      {0x1C, false, 0x0D, U'\r', true, false, std::nullopt},  // Ctrl+Return is the game's
      {0x1C, false, 0x0D, U'\r', false, false, std::nullopt},
      {0x39, false, 0x20, U' ', false, true, std::nullopt},  // Alt+Space: the game's Space
      {0x4B, true, 0x25, 0, true, false, std::nullopt},      // Ctrl+Left
  };
  for (const Case& c : cases) {
    KeyMessage key = ReadKeyMessage(c.virtual_key, LParam(c.scan, c.extended, c.alt));
    key.printed = c.printed;
    key.ctrl = c.ctrl;
    EXPECT_EQ(WindowKeyFor(key), c.want) << "scan 0x" << std::hex << c.scan;
  }
}

// XINPUT_GAMEPAD's buttons.
constexpr uint16_t kLeft = 0x0004, kRight = 0x0008, kStart = 0x0010, kA = 0x1000, kB = 0x2000;

TEST(Win32Pads, AReadingHoldsTheDpadTheStickPastHalfwayAAndStart) {
  auto bit = [](PhysicalKey key) { return static_cast<uint16_t>(1u << static_cast<int>(key)); };
  const uint16_t left = bit(PhysicalKey::PadLeft), right = bit(PhysicalKey::PadRight);
  const uint16_t fire = bit(PhysicalKey::PadFire), start = bit(PhysicalKey::PadStart);
  struct Case {
    uint16_t buttons;
    int16_t thumb_lx;
    uint16_t want;
  };
  const Case cases[] = {
      {0, 0, 0},          {kLeft, 0, left},
      {kRight, 0, right}, {kA, 0, fire},
      {kStart, 0, start}, {kB, 0, 0},  // the other face buttons are nothing
      {0, -16384, 0},                  // half-way is not past it
      {0, -16385, left},  {0, 16384, 0},
      {0, 16385, right},  {0, -32768, left},
      {0, 32767, right},  {kLeft | kA | kStart, 32767, left | right | fire | start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadKeysHeld(PadReading{c.buttons, c.thumb_lx}), c.want)
        << "buttons 0x" << std::hex << c.buttons << " stick " << std::dec << c.thumb_lx;
  }
}

TEST(Win32Pads, EachSlotIsAPadOfTheSetAndNoOtherNumberIs) {
  Keyboard keys;
  XInputPads pads;
  pads.Read(0, PadReading{kA, 0});
  pads.Read(2, PadReading{kRight, 0});
  pads.Read(4, PadReading{kStart, 0});  // outside 0..3: nobody's
  pads.Read(-1, PadReading{kStart, 0});
  pads.Forward(keys);
  EXPECT_TRUE(pads.connected(0) && pads.connected(2) && !pads.connected(1));
  EXPECT_TRUE(keys.Held(Key::Space) && keys.Held(Key::Right));
  EXPECT_FALSE(keys.Held(Key::Return));
  pads.Read(2, std::nullopt);  // unplugged: its Right lets go
  pads.Forward(keys);
  EXPECT_FALSE(pads.connected(2));
  EXPECT_FALSE(keys.Held(Key::Right));
  EXPECT_TRUE(keys.Held(Key::Space));
}

TEST(Win32Sound, DeviceFailuresInPlainWords) {
  struct Case {
    unsigned code;
    const char* system_text;  // what Wine's waveOutGetErrorText says
    const char* want;
  };
  const Case cases[] = {
      {6, "There is no driver installed on your system!", "no sound driver is installed"},
      {2, "A device ID has been used that is out of range for your system.",
       "no sound output device was found"},
      {4, "The specified MMSYSERR_ALLOCATED", "the sound device is in use by another program"},
      {32, "", "the sound device cannot play 48 kHz 16-bit sound"},
      // Others keep Windows' words, on one line and with the code to look up.
      {1, "An unspecified error.\r\n", "An unspecified error (waveOut error 1)"},
      {99, "", "waveOut error 99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaveOutTrouble(c.code, c.system_text), c.want) << c.code;
  }
}

}  // namespace
}  // namespace vorlimba::win32
