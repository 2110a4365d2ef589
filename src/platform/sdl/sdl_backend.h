// The game's window, made with SDL2: a client area of 180N x 180N pixels that shows the
// playfield scaled N times, or the whole screen with the playfield as large as it fits.
//
// The platform core does everything that is the same for every backend (the playfield, the
// key records, the timer, the present throttle); this backend only opens the window, shows
// frames in it, reads the keyboard, the gamepads and the close button, sizes the window on
// the player's keys, and keeps time with SDL's clock.
#pragma once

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
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/playfield.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/window_size.h"

struct SDL_Window;
struct SDL_Surface;

namespace vorlimba {

// The physical key a scancode is: Return, keypad Enter, Left, Right, Space. Keys are told
// apart by their position on the keyboard, whatever the layout prints on them.
std::optional<PhysicalKey> KeyForScancode(SDL_Scancode scancode);

// Where the 180 x 180 playfield goes in a drawable of out_w x out_h physical pixels: scaled by
// the largest whole factor that fits (at least 1), and centred, so every playfield pixel is a
// sharp square of device pixels.
SDL_Rect PlayfieldViewport(int out_w, int out_h);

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

// The window's size and mode, as the player last chose them.
struct WindowChoice {
  int scale = 1;  // the window's factor (full screen shows the largest that fits instead)
  bool fullscreen = false;
};

// How the window opens, and whom it tells of the player's changes.
struct WindowSetup {
  std::optional<int> scale;        // asked for on the command line: it must fit the screen
  std::optional<int> saved_scale;  // the player's last choice: made to fit the screen
  bool fullscreen = false;
  // Called whenever the player changes the factor or switches full screen.
  std::function<void(const WindowChoice&)> on_change;
};

struct OpenError {
  std::string reason;  // one line
  // Set when the window could have opened but `WindowSetup::scale` does not fit the screen:
  // the largest factor that does.
  std::optional<int> largest_scale;
};

class SdlBackend : public Backend {
 public:
  // Starts SDL's video and game controllers and creates the window, still hidden, at its
  // opening size. On failure returns null and says why in `error`; SDL is then shut down.
  static std::unique_ptr<SdlBackend> Create(const WindowSetup& setup, OpenError& error);
  ~SdlBackend() override;

  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  uint32_t Clock() override;
  void Sleep(uint32_t ms) override;
  void Show(const Core& core) override;
  Delivery DeliverEvents(Keyboard& keys) override;
  void Present(const Core& core) override;
  void PresentEarly(const Core& core) override { Present(core); }
  [[noreturn]] void End() override;

 private:
  SdlBackend() = default;
  bool Open(const WindowSetup& setup, OpenError& error);
  void Close();
  // Composes the core's frame into `frame_`.
  void Upload(const Core& core);
  // Shows `frame_` in the window. After an upload (`only_changes`) only the rows that differ
  // from the ones on the window's surface are scaled and sent, as long as that surface is the
  // one drawn last time; otherwise (an expose, a new size) the whole window is drawn again.
  void Redraw(bool only_changes = false);

  // The usable part of the window's screen, the window manager's frame around the window, and
  // the largest factor whose window and frame fit in that part.
  SDL_Rect UsableArea() const;
  FrameInsets Frame() const;
  int LargestFactor() const;
  // The player's keys for the window itself.
  void OnWindowKey(WindowKey key);
  // Makes the window's client area 180N x 180N around its centre, kept on the screen.
  void Resize(int factor);
  void SetFullScreen(bool on);
  bool IsFullScreen() const;

  // The clock counts milliseconds from the backend's creation.
  std::chrono::steady_clock::time_point clock_origin_ = std::chrono::steady_clock::now();
  SDL_Window* window_ = nullptr;
  bool sdl_started_ = false;
  ShownFrame shown_;                // the frame `frame_` holds
  std::vector<Rgb> frame_;          // the newest frame, 180 x 180
  std::vector<Rgb> drawn_;          // the frame on the window's surface, 180 x 180
  SDL_Surface* surface_ = nullptr;  // the window's surface at the last redraw, and its size
  int surface_w_ = 0;
  int surface_h_ = 0;
  int factor_ = 1;  // the window's factor, also while full screen
  std::function<void(const WindowChoice&)> on_change_;
  std::unique_ptr<Gamepads> gamepads_;  // null when SDL's game controllers would not start
};

}  // namespace vorlimba
