// The game's window, made with SDL2: a client area of 180N x 180N pixels that shows the
// playfield scaled N times, or the whole screen with the playfield as large as it fits.
//
// The platform core does everything that is the same for every backend (the playfield, the
// key records, the timer, the present throttle, the scaling of frames into a window's
// pixels); this backend only opens the window (sdl_backend.cpp), reads the keyboard, the
// gamepads and the close button (events.cpp), sizes the window on the player's keys and
// switches full screen (sizing.cpp), shows frames in it (present.cpp), and keeps time with
// the steady clock. What it cannot do it says once on standard error, and plays on.
#pragma once

#include <SDL_events.h>
#include <SDL_keycode.h>
#include <SDL_rect.h>
#include <SDL_scancode.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/key_bindings.h"
#include "platform/key_input.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/playfield.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/size_keys.h"
#include "platform/sdl/trouble.h"
#include "platform/window/presenter.h"
#include "platform/window/scaler.h"
#include "platform/window/trouble.h"

struct SDL_Window;
struct SDL_Surface;

namespace vorlimba {

// The key of the table of names at the place `scancode` on the keyboard; None for a key it
// does not have.
KeyboardKey KeyboardKeyAt(SDL_Scancode scancode);
// Which key of the table a key is, from its place (`scancode`) and its label on the player's
// layout (`keycode`): see ReadKeyboardKey.
KeyboardKey KeyboardKeyOf(SDL_Scancode scancode, SDL_Keycode keycode);
// What a key is to the platform as `bindings` bind the keys, with `modifiers` held (SDL's KMOD_
// bits): by default the game's Return, keypad Enter, Left, Right and Space; P, Pause and Escape
// pause, F1 the help card, F12 a screenshot, F9 a clip; M without Ctrl, Alt or the system key
// mutes.
KeyRole KeyRoleForKey(const KeyBindings& bindings, SDL_Scancode scancode, SDL_Keycode keycode,
                      uint16_t modifiers);

// True when SDL's video driver shows nothing on any screen ("offscreen", "dummy"), unless the
// user asked for that very driver in SDL_VIDEODRIVER (`requested`, may be null; SDL accepts a
// comma-separated list there).
bool IsInvisibleDriver(const char* driver, const char* requested);

// Which of SDL's video drivers the window asks for, from SDL_VIDEODRIVER (`requested`),
// DISPLAY and WAYLAND_DISPLAY (each may be null): whatever SDL picks when the user named a
// driver or a Wayland display is there; X11 alone when only an X display is named, so that no
// Wayland probe prints complaints of its own; and no window at all when neither is named.
enum class DisplayChoice : uint8_t { AsRequested, X11Only, None };
DisplayChoice ChooseDisplay(const char* requested, const char* display, const char* wayland);

// The displays named in the environment that SDL tries, given SDL_VIDEODRIVER (`requested`),
// DISPLAY and WAYLAND_DISPLAY (each may be null), after ChooseDisplay: DISPLAY when its X11
// driver is among those tried, WAYLAND_DISPLAY when its Wayland driver is. Each is empty when
// not named or not tried.
struct NamedDisplays {
  std::string x11;
  std::string wayland;

  bool operator==(const NamedDisplays&) const = default;
};
NamedDisplays DisplaysTried(const char* requested, const char* display, const char* wayland);

class SdlBackend : public PresentedBackend, private SizedWindow {
 public:
  // Starts SDL's video and game controllers and creates the window, still hidden, at its
  // opening size. On failure returns null and says why in `error` (the displays that were
  // tried and could not be opened, named as the environment names them, then SDL's own
  // reason); SDL is then shut down.
  static std::unique_ptr<SdlBackend> Create(const WindowSetup& setup, OpenError& error);
  ~SdlBackend() override;

  uint32_t Clock() override;
  void Sleep(uint32_t ms) override;
  void Show(const Core& core) override;
  Delivery DeliverEvents(Keyboard& keys) override;
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override;
  bool PaceWait(const Core& core, uint32_t ms) override;
  void ReadHeldKeys(Keyboard& keys) override;
  int Factor() const override;
  SizedWindow* Sizing() override { return this; }
  std::string TakeScreenshot(const Core& core) override;
  void SaveClip(const Core& core) override;
  std::string ClipNote() override;

 private:
  SdlBackend() = default;

  // Window setup (sdl_backend.cpp).
  bool Open(const WindowSetup& setup, OpenError& error);
  void Close();

  // Events and keys (events.cpp): the player's keys for the window itself.
  void OnWindowKey(WindowKey key);
  // Lets go of the keys read as held at a pause's end that SDL did not know were, once the
  // system says they are up.
  void DeliverUnknownReleases(Keyboard& keys);
  // Waits up to `ms` (kNoTimeout: for ever) for an event, which the next delivery takes
  // first; false when none came.
  bool WaitForEvent(uint32_t ms);

  // The window's size and full screen (sizing.cpp): the usable part of the window's screen,
  // the window manager's frame around the window, and the largest factor whose window and
  // frame fit in that part.
  SDL_Rect UsableArea() const;
  FrameInsets Frame() const;
  WindowChoice Chosen() const override { return {factor_, IsFullScreen()}; }
  int LargestFactor() const override;
  void Resize(int factor) override;
  void SetFullScreen(bool on) override;
  bool IsFullScreen() const;

  // The window's pixels for the presenter (present.cpp).
  std::optional<WindowPixels> Pixels(bool& fresh) override;
  bool Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
            Sent what) override;

  // The clock counts milliseconds from the backend's creation.
  std::chrono::steady_clock::time_point clock_origin_ = std::chrono::steady_clock::now();
  SDL_Window* window_ = nullptr;
  bool sdl_started_ = false;
  TroubleReport troubles_ = SdlTroubles();
  // The window's surface at the last draw, and its size; null when it holds nothing known of
  // ours. On a display of another format than 32-bit RGB, the pixels the presenter draws in.
  SDL_Surface* surface_ = nullptr;
  int surface_w_ = 0;
  int surface_h_ = 0;
  SDL_Surface* converted_ = nullptr;
  bool locked_ = false;          // the window's surface is locked for the presenter's drawing
  int factor_ = 1;               // the window's factor, also while full screen
  SDL_Point windowed_at_{0, 0};  // where the window goes back to when full screen ends
  // For the idle title's sleep: whether the last delivery brought anything.
  bool delivered_ = false;
  // Held, says the system; not, thinks SDL.
  struct UnknownHeld {
    SDL_Scancode scancode;
    PhysicalKey physical;
  };
  std::vector<UnknownHeld> unknown_held_;
  std::optional<SDL_Event> waited_;  // the event a wait took, not yet delivered
  std::function<void(const WindowChoice&)> on_change_;
  std::function<void()> on_mute_;
  KeyBindings bindings_;                // which key does what
  NamedDisplays unopened_;              // the displays tried that could not be opened
  std::unique_ptr<Gamepads> gamepads_;  // null when SDL's game controllers would not start
  uint32_t clip_done_event_ = 0;        // what the clips' thread sends when a clip is done
};

}  // namespace vorlimba
