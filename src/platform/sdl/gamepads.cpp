/*
 * Follows SDL's game controller events and turns what is pressed on each pad into held keys.
 * Handle opens and closes pads and keeps, per pad, one bit for each button or stick direction it
 * knows that is down; Changed reduces those bits to a key mask, stores it in `set_` under the
 * pad's id and forwards the set to the sink. Button and stick events of a pad that is not open
 * change nothing.
 */
#include "platform/sdl/gamepads.h"

#include <algorithm>

namespace vorlimba {

namespace {

// Past half-way along the stick's travel (its values run from -32768 to 32767).
constexpr int kStickHalfway = 16384;

}  // namespace

Gamepads::~Gamepads() {
  for (const Pad& pad : pads_)
    SDL_GameControllerClose(pad.controller);
}

// The pointer goes into `pads_`, so it holds only until a pad is added or removed.
Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  return it == pads_.end() ? nullptr : &*it;
}

void Gamepads::Handle(const SDL_Event& event, KeySink& keys) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is the device's index here; the other events name the pad by its instance id.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) {
        troubles_.Report(Trouble::PadOpen, "a gamepad was plugged in but cannot be opened");
        return;
      }
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (Find(id) != nullptr) {
        SDL_GameControllerClose(controller);  // already open: SDL counts references
        return;
      }
      pads_.push_back(Pad{id, controller, 0});
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID id = event.cdevice.which;
      auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->controller);
        pads_.erase(it);
        set_.Remove(id);
        set_.Forward(keys);  // what it held is let go
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (pad == nullptr) return;
      uint8_t source = 0;
      switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          source = kDpadLeft;
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          source = kDpadRight;
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          source = kDpadUp;
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          source = kDpadDown;
          break;
        case SDL_CONTROLLER_BUTTON_A:
          source = kSouth;
          break;
        case SDL_CONTROLLER_BUTTON_START:
          source = kStart;
          break;
        default:
          return;
      }
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        pad->held = static_cast<uint8_t>(pad->held | source);
      } else {
        pad->held = static_cast<uint8_t>(pad->held & ~source);
      }
      Changed(*pad, keys);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return;
      Pad* pad = Find(event.caxis.which);
      if (pad == nullptr) return;
      const int value = event.caxis.value;
      // Both stick bits are cleared first, so a stick that jumps from left to right lets go of
      // left without passing the centre. The tests are strict: 16385 is right, while 16384 and
      // -16384 are neither. The d-pad's bits stay as they were.
      uint8_t held = static_cast<uint8_t>(pad->held & ~(kStickLeft | kStickRight));
      if (value < -kStickHalfway) held = static_cast<uint8_t>(held | kStickLeft);
      if (value > kStickHalfway) held = static_cast<uint8_t>(held | kStickRight);
      pad->held = held;
      Changed(*pad, keys);
      return;
    }
    default:
      return;
  }
}

// No sink is told here: DeliverEvents has already called LoseFocus on the keyboard. A button still
// down counts again only after its next press event, the stick as soon as a motion event finds it
// past half-way.
void Gamepads::ForgetHeld() {
  for (Pad& pad : pads_)
    pad.held = 0;
  set_.ForgetHeld();
}

// D-pad and stick share a key, so letting go of one while the other still points left leaves
// PadLeft held. The whole mask is rebuilt from `pad.held` on each call, not patched.
void Gamepads::Changed(const Pad& pad, KeySink& keys) {
  uint16_t held = 0;
  if ((pad.held & (kDpadLeft | kStickLeft)) != 0) held |= PadSet::Bit(PhysicalKey::PadLeft);
  if ((pad.held & (kDpadRight | kStickRight)) != 0) held |= PadSet::Bit(PhysicalKey::PadRight);
  if ((pad.held & kSouth) != 0) held |= PadSet::Bit(PhysicalKey::PadFire);
  if ((pad.held & kStart) != 0) held |= PadSet::Bit(PhysicalKey::PadStart);
  if ((pad.held & kDpadUp) != 0) held |= PadSet::kUp;
  if ((pad.held & kDpadDown) != 0) held |= PadSet::kDown;
  set_.Set(pad.id, held);
  set_.Forward(keys);
}

}  // namespace vorlimba
