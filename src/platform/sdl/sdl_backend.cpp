#include "platform/sdl/sdl_backend.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "pictures/image.h"
#include "pictures/pictures.h"
#include "platform/os/text.h"
#include "platform/playfield.h"
#include "platform/sdl/desktop_scale.h"
#include "platform/sdl/frame_extents.h"

namespace vorlimba {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return SDL_tolower(static_cast<unsigned char>(x)) ==
                  SDL_tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsInvisibleDriver(const char* driver, const char* requested) {
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  if (!SameName(name, "offscreen") && !SameName(name, "dummy")) return false;
  if (requested == nullptr) return true;
  // Asked for by name: the user wants to run without a screen.
  std::string_view list(requested);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (SameName(list.substr(0, comma), name)) return false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

DisplayChoice ChooseDisplay(const char* requested, const char* display, const char* wayland) {
  auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (named(requested) || named(wayland)) return DisplayChoice::AsRequested;
  return named(display) ? DisplayChoice::X11Only : DisplayChoice::None;
}

NamedDisplays DisplaysTried(const char* requested, const char* display, const char* wayland) {
  auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
  bool x11 = true;
  bool wl = true;
  if (named(requested)) {
    // Only the drivers listed.
    x11 = wl = false;
    std::string_view list(requested);
    while (true) {
      const size_t comma = list.find(',');
      const std::string_view driver = list.substr(0, comma);
      x11 = x11 || SameName(driver, "x11");
      wl = wl || SameName(driver, "wayland");
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  } else if (ChooseDisplay(requested, display, wayland) == DisplayChoice::X11Only) {
    wl = false;
  }
  NamedDisplays tried;
  if (x11 && named(display)) tried.x11 = display;
  if (wl && named(wayland)) tried.wayland = wayland;
  return tried;
}

namespace {

// Why the window did not open, in one line: the displays that could not be opened, named as
// the environment names them, then SDL's own reason.
std::string WhyNoWindow(const NamedDisplays& unopened, std::string reason) {
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  std::string displays;
  if (!unopened.wayland.empty()) displays = "the Wayland display " + Quote(unopened.wayland);
  if (!unopened.x11.empty()) {
    if (!displays.empty()) displays += " or ";
    displays += "the X display " + Quote(unopened.x11);
  }
  if (displays.empty()) return reason;
  return "cannot open " + displays + (reason.empty() ? "" : " (" + reason + ")");
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const WindowSetup& setup, OpenError& error) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend());
  if (backend->Open(setup, error)) return backend;
  error.reason = WhyNoWindow(backend->unopened_, error.reason);
  return nullptr;
}

SdlBackend::~SdlBackend() {
  Close();
}

bool SdlBackend::Open(const WindowSetup& setup, OpenError& failure) {
  std::string& error = failure.reason;
  // Leave the desktop's compositor running while the window is open (some desktops flicker
  // when it steps aside).
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A 180 x 180 picture needs no graphics driver: the window surface is filled in software,
  // which spares loading a GL stack of tens of megabytes.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  switch (ChooseDisplay(SDL_getenv("SDL_VIDEODRIVER"), SDL_getenv("DISPLAY"),
                        SDL_getenv("WAYLAND_DISPLAY"))) {
    case DisplayChoice::None:
      error = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return false;
    case DisplayChoice::X11Only:
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      break;
    case DisplayChoice::AsRequested:
      break;
  }
  const NamedDisplays tried = DisplaysTried(SDL_getenv("SDL_VIDEODRIVER"), SDL_getenv("DISPLAY"),
                                            SDL_getenv("WAYLAND_DISPLAY"));
  IgnoreErrorsOfGoneWindows();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    unopened_ = tried;
    return false;
  }
  sdl_started_ = true;
  // A clip is made on a thread of its own, which wakes the window's wait for events when it
  // is done, so that a paused game shows its note too.
  clip_done_event_ = SDL_RegisterEvents(1);
  presenter_.StartClips([type = clip_done_event_] {
    if (type == static_cast<uint32_t>(-1)) return;
    SDL_Event done{};
    done.type = type;
    SDL_PushEvent(&done);
  });
  // Without X11 or Wayland, SDL falls back to drivers that open nothing anyone can see.
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver(), SDL_getenv("SDL_VIDEODRIVER"))) {
    error = tried == NamedDisplays{} ? "no display found" : "";
    unopened_ = tried;
    Close();
    return false;
  }
  SDL_StopTextInput();
  // Gamepads are a bonus: a system where they cannot be read still plays with the keyboard.
  // Like keys, their presses count only while the window has the focus (SDL drops them when
  // none of its windows has it, and lets releases through).
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    gamepads_ = std::make_unique<Gamepads>(troubles_);
  }

  // Not resizable: the window manager is told that the smallest and the largest size are the
  // same, so it offers no maximise button and no border to drag.
  window_ =
      SDL_CreateWindow("Vorlimba", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPlayfieldSize,
                       kPlayfieldSize, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }

  // The opening size, known only now: the desktop's scale is read from the window's display,
  // and the window manager (if any) is asked for the frame it will draw, so that a factor
  // fits exactly when the window with its frame fits the screen's usable part, as it does for
  // the keys that grow the window. A window manager answers within milliseconds; one that
  // never does costs the wait once, and its frame counts from the first resize on.
  on_change_ = setup.on_change;
  on_mute_ = setup.on_mute;
  bindings_ = setup.keys;
  presenter_.set_help(HelpLines(bindings_, HelpPlace::Window));
  if (RequestFrameExtents(window_)) {
    const uint32_t asked = SDL_GetTicks();
    while (!FrameExtents(window_) && SDL_GetTicks() - asked < 1000)
      SDL_Delay(2);
    // SDL places a window by its client area only once it has read the frame itself, from
    // the property change the answer brought: without that, the frame goes where the client
    // area should, and the window opens off centre by the frame's width and height.
    SDL_PumpEvents();
  }
  const int fits = LargestFactor();
  const SDL_Rect area = UsableArea();
  const FrameInsets frame = Frame();
  const int roomy =
      RoomyWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
  const OpeningFactor opening =
      ChooseOpeningFactor(setup.scale, setup.saved_scale, DesktopScale(window_), roomy, fits);
  if (opening.option_too_large) {
    error = "the window does not fit the screen at that scale";
    failure.largest_scale = fits;
    Close();
    return false;
  }
  factor_ = opening.factor;
  // Centred in the screen's usable part, its frame in it too.
  const SDL_Rect place = CentredPlace(area, kPlayfieldSize * factor_, frame);
  SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
  windowed_at_ = SDL_Point{place.x, place.y};
  if (setup.fullscreen) SetFullScreen(true);

  const Image& icon = WindowIcon();
  if (icon.width > 0 && icon.height > 0) {
    std::vector<uint32_t> pixels(icon.pixels.begin(), icon.pixels.end());
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGB888)) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }

  // Frames go straight to the window's surface, scaled by our own loop: no renderer, so no
  // stretch of the whole picture and no present of the whole window for every frame.
  if (SDL_GetWindowSurface(window_) == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }
  return true;
}

void SdlBackend::Close() {
  // The clips asked for are written first.
  presenter_.StopClips();
  gamepads_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  SDL_FreeSurface(converted_);
  converted_ = nullptr;
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

uint32_t SdlBackend::Clock() {
  const auto since = std::chrono::steady_clock::now() - clock_origin_;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SdlBackend::Sleep(uint32_t ms) {
  // Sleeps until the clock reads `ms` more than it did at the call, measured on the clock's
  // own millisecond grid. A frame's pacing sleep then ends when the frame is 50 ms old by
  // the clock, and the event pump's own time after it, which lies within the same
  // millisecond, is not added to the next frame.
  const auto now = std::chrono::steady_clock::now();
  const auto whole_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - clock_origin_);
  std::this_thread::sleep_until(clock_origin_ + whole_ms + std::chrono::milliseconds(ms));
}

}  // namespace vorlimba
