// The Windows window's tables, tested on any system: which key messages are the game's keys
// and which the window's own, and what an XInput pad's reading holds.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/keys.h"
#include "platform/win32/keymap.h"
#include "platform/win32/xinput_pads.h"

namespace vorlimba::win32 {
namespace {

// lParam of a key message: the scan code in bits 16-23, the extended flag in bit 24, Alt in
// bit 29.
int64_t LParam(unsigned scan, bool extended, bool alt = false) {
  return static_cast<int64_t>((uint64_t{scan} << 16) | (uint64_t{extended} << 24) |
                              (uint64_t{alt} << 29) | 1);
}

TEST(Win32Keys, MessagesAreReadFromTheirBits) {
  const KeyMessage key = ReadKeyMessage(0x0D, LParam(0x1C, true, true));
  EXPECT_EQ(key.scan_code, 0x1C);
  EXPECT_TRUE(key.extended);
  EXPECT_TRUE(key.alt);
  EXPECT_EQ(key.virtual_key, 0x0D);
  const KeyMessage plain = ReadKeyMessage(0x20, LParam(0x39, false));
  EXPECT_EQ(plain.scan_code, 0x39);
  EXPECT_FALSE(plain.extended);
  EXPECT_FALSE(plain.alt);
}

TEST(Win32Keys, GameKeysAreKnownByTheirPlaceOnTheKeyboard) {
  struct Case {
    unsigned scan;
    bool extended;
    uint16_t virtual_key;  // what the layout calls the key: it must not matter
    std::optional<PhysicalKey> want;
  };
  const Case cases[] = {
      {0x1C, false, 0x0D, PhysicalKey::Return},
      {0x1C, true, 0x0D, PhysicalKey::KeypadEnter},  // the same scan code, extended
      {0x4B, true, 0x25, PhysicalKey::Left},
      {0x4D, true, 0x27, PhysicalKey::Right},
      {0x39, false, 0x20, PhysicalKey::Space},
      {0x4B, false, 0x64, std::nullopt},  // the keypad's 4, not an arrow
      {0x4D, false, 0x66, std::nullopt},  // the keypad's 6
      {0x48, true, 0x26, std::nullopt},   // Up
      {0x1E, false, 0x51, std::nullopt},  // where QWERTY has A, an AZERTY layout Q
      {0x10, false, 0x41, std::nullopt},  // and the other way round
  };
  for (const Case& c : cases) {
    KeyMessage key = ReadKeyMessage(c.virtual_key, LParam(c.scan, c.extended));
    EXPECT_EQ(GameKeyFor(key), c.want)
        << "scan 0x" << std::hex << c.scan << " extended " << c.extended;
    key.alt = true;  // Alt held changes nothing for the game's keys
    EXPECT_EQ(GameKeyFor(key), c.want);
  }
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

TEST(Win32Keys, PauseHelpScreenshotAndMuteAreThePlatforms) {
  struct Case {
    unsigned scan;
    bool extended;
    uint16_t virtual_key;
    std::optional<PlatformKey> want;
  };
  const Case cases[] = {
      {0x19, false, 0x50, PlatformKey::Pause},       // P
      {0x01, false, 0x1B, PlatformKey::Pause},       // Escape
      {0x45, false, 0x13, PlatformKey::Pause},       // Pause, known by its virtual key
      {0x3B, false, 0x70, PlatformKey::Help},        // F1
      {0x58, false, 0x7B, PlatformKey::Screenshot},  // F12
      {0x19, false, 0x41, PlatformKey::Pause},       // P's place, whatever the layout prints
      {0x1C, false, 0x0D, std::nullopt},             // Return is the game's
      {0x32, false, 0x4D, std::nullopt},             // M mutes instead
      {0x3C, false, 0x71, std::nullopt},             // F2: any other key
  };
  for (const Case& c : cases) {
    const KeyMessage key = ReadKeyMessage(c.virtual_key, LParam(c.scan, c.extended));
    EXPECT_EQ(PlatformKeyFor(key), c.want) << "scan 0x" << std::hex << c.scan;
  }
  KeyMessage m = ReadKeyMessage(0x4D, LParam(0x32, false));
  EXPECT_TRUE(IsMuteKey(m));
  m.ctrl = true;
  EXPECT_FALSE(IsMuteKey(m));  // Ctrl+M is not M
  m = ReadKeyMessage(0x4D, LParam(0x32, false, true));
  EXPECT_FALSE(IsMuteKey(m));  // nor Alt+M
}

// Hears the keyboard's changes of the game keys.
class Heard : public KeyObserver {
 public:
  void KeyChanged(Key key, bool down) override { changes.push_back({key, down}); }
  std::vector<std::pair<Key, bool>> changes;
};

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

TEST(Win32Pads, PadsAreOneSetOfKeysAndAPadUnpluggedLetsGo) {
  Keyboard keys;
  Heard heard;
  keys.set_observer(&heard);
  XInputPads pads;

  pads.Read(0, PadReading{kA, 0});
  pads.Read(2, PadReading{kA | kRight, 0});
  pads.Forward(keys);
  EXPECT_TRUE(pads.connected(0) && pads.connected(2) && !pads.connected(1));
  EXPECT_TRUE(keys.Held(Key::Space));
  EXPECT_TRUE(keys.Held(Key::Right));
  // Two pads hold fire: it went down once.
  EXPECT_EQ(heard.changes,
            (std::vector<std::pair<Key, bool>>{{Key::Right, true}, {Key::Space, true}}));

  heard.changes.clear();
  pads.Read(2, std::nullopt);  // unplugged: its Right lets go, pad 0 still fires
  pads.Forward(keys);
  EXPECT_FALSE(pads.connected(2));
  EXPECT_TRUE(keys.Held(Key::Space));
  EXPECT_FALSE(keys.Held(Key::Right));
  EXPECT_EQ(heard.changes, (std::vector<std::pair<Key, bool>>{{Key::Right, false}}));

  // Reading the same again changes nothing.
  heard.changes.clear();
  pads.Read(0, PadReading{kA, 0});
  pads.Forward(keys);
  EXPECT_TRUE(heard.changes.empty());

  // The keyboard's own Space stays held when the pad lets go of fire.
  keys.Physical(PhysicalKey::Space, true);
  pads.Read(0, PadReading{});
  pads.Forward(keys);
  EXPECT_TRUE(keys.Held(Key::Space));
  keys.Physical(PhysicalKey::Space, false);
  EXPECT_FALSE(keys.Held(Key::Space));
}

TEST(Win32Pads, AfterTheFocusIsLostAButtonStillHeldIsANewPress) {
  Keyboard keys;
  Heard heard;
  keys.set_observer(&heard);
  XInputPads pads;
  pads.Read(1, PadReading{kStart, 0});
  pads.Forward(keys);
  // The window loses the focus: the keyboard lets go of everything, the pads forget.
  keys.ReleaseAll();
  pads.ForgetHeld();
  EXPECT_FALSE(keys.Held(Key::Return));
  heard.changes.clear();
  // Back with the focus, Start still held: it goes down again.
  pads.Read(1, PadReading{kStart, 0});
  pads.Forward(keys);
  EXPECT_TRUE(keys.Held(Key::Return));
  EXPECT_EQ(heard.changes, (std::vector<std::pair<Key, bool>>{{Key::Return, true}}));
  // A slot number outside 0..3 is nobody's.
  pads.Read(4, PadReading{kA, 0});
  pads.Read(-1, PadReading{kA, 0});
  pads.Forward(keys);
  EXPECT_FALSE(keys.Held(Key::Space));
}

}  // namespace
}  // namespace vorlimba::win32
