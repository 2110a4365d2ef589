#include "platform/win32/keymap.h"

namespace vorlimba::win32 {

namespace {

// Scan codes of set 1, which Windows reports for every keyboard.
constexpr uint16_t kScanMinus = 0x0C;
constexpr uint16_t kScanEquals = 0x0D;
constexpr uint16_t kScanReturn = 0x1C;  // extended: the keypad's Enter
constexpr uint16_t kScanSpace = 0x39;
constexpr uint16_t kScanKeypadMinus = 0x4A;
constexpr uint16_t kScanLeft = 0x4B;  // extended: the arrow; plain: the keypad's 4
constexpr uint16_t kScanRight = 0x4D;
constexpr uint16_t kScanKeypadPlus = 0x4E;
constexpr uint16_t kScanF11 = 0x57;
constexpr uint16_t kScanEscape = 0x01;
constexpr uint16_t kScanP = 0x19;
constexpr uint16_t kScanM = 0x32;
constexpr uint16_t kScanF1 = 0x3B;
constexpr uint16_t kScanF12 = 0x58;

// Virtual keys (winuser.h) that mean the same on every layout.
constexpr uint16_t kVirtualAdd = 0x6B;       // VK_ADD, the keypad's Plus
constexpr uint16_t kVirtualSubtract = 0x6D;  // VK_SUBTRACT, the keypad's Minus
constexpr uint16_t kVirtualF11 = 0x7A;       // VK_F11
constexpr uint16_t kVirtualPause = 0x13;     // VK_PAUSE: its scan code is a sequence of its own

}  // namespace

KeyMessage ReadKeyMessage(uint64_t wparam, int64_t lparam) {
  const auto bits = static_cast<uint64_t>(lparam);
  KeyMessage key;
  key.virtual_key = static_cast<uint16_t>(wparam & 0xFFFF);
  key.scan_code = static_cast<uint16_t>((bits >> 16) & 0xFF);
  key.extended = ((bits >> 24) & 1) != 0;
  key.alt = ((bits >> 29) & 1) != 0;
  return key;
}

namespace {

std::optional<PhysicalKey> GameKeyFor(const KeyMessage& key) {
  switch (key.scan_code) {
    case kScanReturn:
      return key.extended ? PhysicalKey::KeypadEnter : PhysicalKey::Return;
    case kScanSpace:
      return key.extended ? std::nullopt : std::optional(PhysicalKey::Space);
    case kScanLeft:
      return key.extended ? std::optional(PhysicalKey::Left) : std::nullopt;
    case kScanRight:
      return key.extended ? std::optional(PhysicalKey::Right) : std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<PlatformKey> PlatformKeyFor(const KeyMessage& key) {
  if (key.virtual_key == kVirtualPause) return PlatformKey::Pause;
  if (key.extended) return std::nullopt;
  switch (key.scan_code) {
    case kScanP:
    case kScanEscape:
      return PlatformKey::Pause;
    case kScanF1:
      return PlatformKey::Help;
    case kScanF12:
      return PlatformKey::Screenshot;
    default:
      return std::nullopt;
  }
}

bool IsMuteKey(const KeyMessage& key) {
  return key.scan_code == kScanM && !key.extended && !key.ctrl && !key.alt;
}

}  // namespace

KeyRole KeyRoleFor(const KeyMessage& key) {
  if (const std::optional<PhysicalKey> game = GameKeyFor(key)) return KeyRole::Of(*game);
  if (IsMuteKey(key)) return KeyRole::Mute();
  if (const std::optional<PlatformKey> platform = PlatformKeyFor(key)) {
    return KeyRole::Of(*platform);
  }
  return KeyRole::Other();
}

std::optional<WindowKey> WindowKeyFor(const KeyMessage& key) {
  if (key.scan_code == kScanF11 || key.virtual_key == kVirtualF11) {
    return WindowKey::ToggleFullScreen;
  }
  if (key.alt && key.scan_code == kScanReturn) return WindowKey::ToggleFullScreen;
  if (!key.ctrl) return std::nullopt;
  const bool not_keypad = !key.extended;
  if ((key.scan_code == kScanEquals && not_keypad) || key.scan_code == kScanKeypadPlus ||
      key.virtual_key == kVirtualAdd || key.printed == U'+' || key.printed == U'=') {
    return WindowKey::Grow;
  }
  if ((key.scan_code == kScanMinus && not_keypad) || key.scan_code == kScanKeypadMinus ||
      key.virtual_key == kVirtualSubtract || key.printed == U'-') {
    return WindowKey::Shrink;
  }
  return std::nullopt;
}

}  // namespace vorlimba::win32
