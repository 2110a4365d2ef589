/*
 * Turns polled pad readings into key presses and releases: Read replaces one slot's held keys,
 * then Forward merges the slots and sends only what differs from its last call.
 */
#include "platform/win32/xinput_pads.h"

namespace vorlimba::win32 {

namespace {

// XINPUT_GAMEPAD's buttons (xinput.h).
constexpr uint16_t kDpadLeft = 0x0004;
constexpr uint16_t kDpadRight = 0x0008;
constexpr uint16_t kStart = 0x0010;
constexpr uint16_t kButtonA = 0x1000;

// Past half-way along the stick's travel (its values run from -32768 to 32767).
constexpr int kStickHalfway = 16384;

constexpr PhysicalKey kPadKeys[] = {PhysicalKey::PadLeft, PhysicalKey::PadRight,
                                    PhysicalKey::PadFire, PhysicalKey::PadStart};

// The key's enumerator value is the bit number, so it must stay below 16 or the cast drops the
// bit.
constexpr uint16_t Bit(PhysicalKey key) {
  return static_cast<uint16_t>(1u << static_cast<unsigned>(key));
}

}  // namespace

uint16_t PadKeysHeld(const PadReading& reading) {
  uint16_t held = 0;
  // At -16384 the stick holds nothing; at -16385 it holds PadLeft.
  if ((reading.buttons & kDpadLeft) != 0 || reading.thumb_lx < -kStickHalfway) {
    held |= Bit(PhysicalKey::PadLeft);
  }
  if ((reading.buttons & kDpadRight) != 0 || reading.thumb_lx > kStickHalfway) {
    held |= Bit(PhysicalKey::PadRight);
  }
  if ((reading.buttons & kButtonA) != 0) held |= Bit(PhysicalKey::PadFire);
  if ((reading.buttons & kStart) != 0) held |= Bit(PhysicalKey::PadStart);
  return held;
}

void XInputPads::Read(int slot, const std::optional<PadReading>& reading) {
  if (slot < 0 || slot >= kSlots) return;
  const auto at = static_cast<size_t>(slot);
  connected_[at] = reading.has_value();
  held_[at] = reading ? PadKeysHeld(*reading) : 0;
}

void XInputPads::Forward(Keyboard& keys) {
  uint16_t now = 0;
  for (const uint16_t held : held_)
    now |= held;
  for (const PhysicalKey key : kPadKeys) {
    // If one pad releases PadFire while another holds it, both flags are true and nothing is sent.
    const bool was = (forwarded_ & Bit(key)) != 0;
    const bool is = (now & Bit(key)) != 0;
    if (was != is) keys.Physical(key, is);
  }
  forwarded_ = now;
}

void XInputPads::ForgetHeld() {
  held_ = {};
  // Were this kept, a button still held would look unchanged and send no new press.
  forwarded_ = 0;
}

}  // namespace vorlimba::win32
