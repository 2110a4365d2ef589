// The game's window, made with SDL2: a fixed 180 x 180 client area that shows the playfield.
//
// The platform core does everything that is the same for every backend (the playfield, the
// key records, the timer, the present throttle); this backend only opens the window, shows
// frames in it, reads the keyboard and the close button, and keeps time with SDL's clock.
#pragma once

#include <SDL_rect.h>
#include <SDL_scancode.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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

class SdlBackend : public Backend {
 public:
  // Starts SDL's video and creates the window, still hidden. On failure returns null and puts
  // a one-line reason into `error`; SDL is then shut down again.
  static std::unique_ptr<SdlBackend> Create(std::string& error);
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
  bool Open(std::string& error);
  void Close();
  // Shows the last frame again: after a present, an expose or a change of the drawable.
  void Redraw();

  // The clock counts milliseconds from the backend's creation.
  std::chrono::steady_clock::time_point clock_origin_ = std::chrono::steady_clock::now();
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool sdl_started_ = false;
  std::vector<uint32_t> frame_;  // the frame on screen, 0xRRGGBB
};

}  // namespace vorlimba
