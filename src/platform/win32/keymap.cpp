#include "platform/win32/keymap.h"

namespace vorlimba::win32 {

namespace {

// Scan codes of set 1, which Windows reports for every keyboard.
constexpr uint16_t kScanMinus = 0x0C;
constexpr uint16_t kScanEquals = 0x0D;
constexpr uint16_t kScanReturn = 0x1C;  // extended: the keypad's Enter
constexpr uint16_t kScanKeypadMinus = 0x4A;
constexpr uint16_t kScanKeypadPlus = 0x4E;
constexpr uint16_t kScanF11 = 0x57;

// Virtual keys (winuser.h) that mean the same on every layout.
constexpr uint16_t kVirtualAdd = 0x6B;       // VK_ADD, the keypad's Plus
constexpr uint16_t kVirtualSubtract = 0x6D;  // VK_SUBTRACT, the keypad's Minus
constexpr uint16_t kVirtualF11 = 0x7A;       // VK_F11
constexpr uint16_t kVirtualPause = 0x13;     // VK_PAUSE: its scan code is a sequence of its own
constexpr uint16_t kVirtualA = 0x41;         // 'A' to 'Z': the letter the layout prints
constexpr uint16_t kVirtualZ = 0x5A;

// The keys of the table of names by their place: the scan code, the extended flag (the arrows
// and the block above them share their codes with the keypad), and the virtual key that
// GetAsyncKeyState asks after (0: none of its own, as the keypad's Enter, which is Return's).
struct ScanKey {
  uint16_t scan;
  bool extended;
  uint16_t virtual_key;
  KeyboardKey key;
};
constexpr ScanKey kScanKeys[] = {
    {0x1E, false, 0x41, KeyboardKey::A},          {0x30, false, 0x42, KeyboardKey::B},
    {0x2E, false, 0x43, KeyboardKey::C},          {0x20, false, 0x44, KeyboardKey::D},
    {0x12, false, 0x45, KeyboardKey::E},          {0x21, false, 0x46, KeyboardKey::F},
    {0x22, false, 0x47, KeyboardKey::G},          {0x23, false, 0x48, KeyboardKey::H},
    {0x17, false, 0x49, KeyboardKey::I},          {0x24, false, 0x4A, KeyboardKey::J},
    {0x25, false, 0x4B, KeyboardKey::K},          {0x26, false, 0x4C, KeyboardKey::L},
    {0x32, false, 0x4D, KeyboardKey::M},          {0x31, false, 0x4E, KeyboardKey::N},
    {0x18, false, 0x4F, KeyboardKey::O},          {0x19, false, 0x50, KeyboardKey::P},
    {0x10, false, 0x51, KeyboardKey::Q},          {0x13, false, 0x52, KeyboardKey::R},
    {0x1F, false, 0x53, KeyboardKey::S},          {0x14, false, 0x54, KeyboardKey::T},
    {0x16, false, 0x55, KeyboardKey::U},          {0x2F, false, 0x56, KeyboardKey::V},
    {0x11, false, 0x57, KeyboardKey::W},          {0x2D, false, 0x58, KeyboardKey::X},
    {0x15, false, 0x59, KeyboardKey::Y},          {0x2C, false, 0x5A, KeyboardKey::Z},
    {0x0B, false, 0x30, KeyboardKey::Digit0},     {0x02, false, 0x31, KeyboardKey::Digit1},
    {0x03, false, 0x32, KeyboardKey::Digit2},     {0x04, false, 0x33, KeyboardKey::Digit3},
    {0x05, false, 0x34, KeyboardKey::Digit4},     {0x06, false, 0x35, KeyboardKey::Digit5},
    {0x07, false, 0x36, KeyboardKey::Digit6},     {0x08, false, 0x37, KeyboardKey::Digit7},
    {0x09, false, 0x38, KeyboardKey::Digit8},     {0x0A, false, 0x39, KeyboardKey::Digit9},
    {0x52, false, 0x60, KeyboardKey::Keypad0},    {0x4F, false, 0x61, KeyboardKey::Keypad1},
    {0x50, false, 0x62, KeyboardKey::Keypad2},    {0x51, false, 0x63, KeyboardKey::Keypad3},
    {0x4B, false, 0x64, KeyboardKey::Keypad4},    {0x4C, false, 0x65, KeyboardKey::Keypad5},
    {0x4D, false, 0x66, KeyboardKey::Keypad6},    {0x47, false, 0x67, KeyboardKey::Keypad7},
    {0x48, false, 0x68, KeyboardKey::Keypad8},    {0x49, false, 0x69, KeyboardKey::Keypad9},
    {0x3B, false, 0x70, KeyboardKey::F1},         {0x3C, false, 0x71, KeyboardKey::F2},
    {0x3D, false, 0x72, KeyboardKey::F3},         {0x3E, false, 0x73, KeyboardKey::F4},
    {0x3F, false, 0x74, KeyboardKey::F5},         {0x40, false, 0x75, KeyboardKey::F6},
    {0x41, false, 0x76, KeyboardKey::F7},         {0x42, false, 0x77, KeyboardKey::F8},
    {0x43, false, 0x78, KeyboardKey::F9},         {0x44, false, 0x79, KeyboardKey::F10},
    {0x58, false, 0x7B, KeyboardKey::F12},        {0x4B, true, 0x25, KeyboardKey::Left},
    {0x4D, true, 0x27, KeyboardKey::Right},       {0x48, true, 0x26, KeyboardKey::Up},
    {0x50, true, 0x28, KeyboardKey::Down},        {0x39, false, 0x20, KeyboardKey::Space},
    {0x1C, false, 0x0D, KeyboardKey::Return},     {0x1C, true, 0, KeyboardKey::KeypadEnter},
    {0x01, false, 0x1B, KeyboardKey::Escape},     {0x0F, false, 0x09, KeyboardKey::Tab},
    {0x0E, false, 0x08, KeyboardKey::Backspace},  {0x52, true, 0x2D, KeyboardKey::Insert},
    {0x53, true, 0x2E, KeyboardKey::Delete},      {0x47, true, 0x24, KeyboardKey::Home},
    {0x4F, true, 0x23, KeyboardKey::End},         {0x49, true, 0x21, KeyboardKey::PageUp},
    {0x51, true, 0x22, KeyboardKey::PageDown},    {0x2A, false, 0xA0, KeyboardKey::LeftShift},
    {0x36, false, 0xA1, KeyboardKey::RightShift}, {0x1D, false, 0xA2, KeyboardKey::LeftCtrl},
    {0x1D, true, 0xA3, KeyboardKey::RightCtrl},
};

}  // namespace

KeyMessage ReadKeyMessage(uint64_t wparam, int64_t lparam) {
  const auto bits = static_cast<uint64_t>(lparam);
  KeyMessage key;
  key.virtual_key = static_cast<uint16_t>(wparam & 0xFFFF);
  // The masks drop the neighbouring fields, such as the repeat count in the low 16 bits: an lParam
  // of 0x011C0001 gives scan code 0x1C with the extended bit set, the keypad's Enter.
  key.scan_code = static_cast<uint16_t>((bits >> 16) & 0xFF);
  key.extended = ((bits >> 24) & 1) != 0;
  key.alt = ((bits >> 29) & 1) != 0;
  return key;
}

namespace {

KeyboardKey PlaceOf(const KeyMessage& key) {
  // Pause has a scan code sequence of its own, which Windows reports as Num Lock's.
  if (key.virtual_key == kVirtualPause) return KeyboardKey::Pause;
  for (const ScanKey& entry : kScanKeys) {
    if (entry.scan == key.scan_code && entry.extended == key.extended) return entry.key;
  }
  return KeyboardKey::None;
}

}  // namespace

KeyboardKey KeyboardKeyOf(const KeyMessage& key) {
  // A layout gives each letter it prints the virtual key of that letter; any other key's label
  // is the character it prints.
  const bool letter = key.virtual_key >= kVirtualA && key.virtual_key <= kVirtualZ;
  return ReadKeyboardKey(PlaceOf(key),
                         letter ? static_cast<char32_t>(key.virtual_key) : key.printed);
}

KeyRole KeyRoleFor(const KeyBindings& bindings, const KeyMessage& key) {
  return bindings.RoleOf(KeyboardKeyOf(key), key.ctrl || key.alt);
}

uint16_t VirtualKeyOf(KeyboardKey key) {
  // A letter's virtual key is the letter on every layout; the others', their place's.
  if (key >= KeyboardKey::A && key <= KeyboardKey::Z) {
    return static_cast<uint16_t>(kVirtualA +
                                 (static_cast<int>(key) - static_cast<int>(KeyboardKey::A)));
  }
  if (key == KeyboardKey::Pause) return kVirtualPause;
  for (const ScanKey& entry : kScanKeys) {
    if (entry.key == key) return entry.virtual_key;
  }
  return 0;
}

std::optional<WindowKey> WindowKeyFor(const KeyMessage& key) {
  if (key.scan_code == kScanF11 || key.virtual_key == kVirtualF11) {
    return WindowKey::ToggleFullScreen;
  }
  // Tested before the Ctrl check below, as this needs only Alt; leaving the extended flag out lets
  // both Enters match.
  if (key.alt && key.scan_code == kScanReturn) return WindowKey::ToggleFullScreen;
  if (!key.ctrl) return std::nullopt;
  const bool not_keypad = !key.extended;
  // On a German layout the plus key sits elsewhere than the US = key, and matches through
  // `printed`. Grow is tested first, so a key in the minus place that prints + grows the window.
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
