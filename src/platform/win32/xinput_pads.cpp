/*
 * Maps one controller's raw reading to a set of pad key bits and stores it under that controller's
 * slot in the PadSet, whose Forward later reports what changed across the slots together.
 */
#include "platform/win32/xinput_pads.h"

namespace vorlimba::win32 {

namespace {

// XINPUT_GAMEPAD's buttons (xinput.h).
constexpr uint16_t kDpadUp = 0x0001;
constexpr uint16_t kDpadDown = 0x0002;
constexpr uint16_t kDpadLeft = 0x0004;
constexpr uint16_t kDpadRight = 0x0008;
constexpr uint16_t kStart = 0x0010;
constexpr uint16_t kButtonA = 0x1000;

// Past half-way along the stick's travel (its values run from -32768 to 32767).
constexpr int kStickHalfway = 16384;

constexpr uint16_t Bit(PhysicalKey key) {
  return PadSet::Bit(key);
}

}  // namespace

uint16_t PadKeysHeld(const PadReading& reading) {
  uint16_t held = 0;
  // Button and stick feed the same bit, so letting go of one while the other still holds it
  // changes nothing. The comparison is strict: a stick at -16384 holds nothing, at -16385 it holds
  // PadLeft.
  if ((reading.buttons & kDpadLeft) != 0 || reading.thumb_lx < -kStickHalfway) {
    held |= Bit(PhysicalKey::PadLeft);
  }
  if ((reading.buttons & kDpadRight) != 0 || reading.thumb_lx > kStickHalfway) {
    held |= Bit(PhysicalKey::PadRight);
  }
  if ((reading.buttons & kButtonA) != 0) held |= Bit(PhysicalKey::PadFire);
  if ((reading.buttons & kStart) != 0) held |= Bit(PhysicalKey::PadStart);
  // Up and down move through the pause menu.
  if ((reading.buttons & kDpadUp) != 0) held |= PadSet::kUp;
  if ((reading.buttons & kDpadDown) != 0) held |= PadSet::kDown;
  return held;
}

void XInputPads::Read(int slot, const std::optional<PadReading>& reading) {
  // Checked before the cast to size_t, which would turn -1 into a huge index.
  if (slot < 0 || slot >= kSlots) return;
  connected_[static_cast<size_t>(slot)] = reading.has_value();
  set_.Set(slot, reading ? PadKeysHeld(*reading) : 0);
}

}  // namespace vorlimba::win32
