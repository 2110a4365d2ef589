// Gamepads through XInput, in the game's terms: the D-pad and the left stick (past half-way)
// are Left and Right, the south face button (A) is Space, Start is Return.
//
// XInput is polled: each pump reads the four controller slots, and a slot's buttons become
// pad keys. All pads together are one set of pad keys, so a key is held while any pad holds
// it; a pad unplugged reads as holding nothing and lets go of what it held.
//
// Plain C++ on purpose: the mapping is tested on every system the project builds on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/key_input.h"

namespace vorlimba::win32 {

// What XInputGetState says of a pad (XINPUT_GAMEPAD): its buttons and its left stick's x.
struct PadReading {
  uint16_t buttons = 0;
  int16_t thumb_lx = 0;
};

// The pad keys one reading holds, one bit a PhysicalKey (PadLeft, PadRight, PadFire, PadStart).
uint16_t PadKeysHeld(const PadReading& reading);

class XInputPads {
 public:
  static constexpr int kSlots = 4;  // XUSER_MAX_COUNT

  // The reading of slot 0..3 at this pump, none when no pad is plugged into it.
  void Read(int slot, const std::optional<PadReading>& reading);

  // Hands `keys` the pad keys that went down or up since the last call.
  void Forward(KeySink& keys) { set_.Forward(keys); }

  // The window lost the focus and the keyboard let go of every key: what the pads hold is
  // forgotten, and a button still held when the focus comes back counts as a new press.
  void ForgetHeld() { set_.ForgetHeld(); }

  bool connected(int slot) const { return connected_[static_cast<size_t>(slot)]; }

 private:
  std::array<bool, kSlots> connected_{};
  PadSet set_;  // the slots' pads
};

}  // namespace vorlimba::win32
