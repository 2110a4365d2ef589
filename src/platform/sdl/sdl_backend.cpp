#include "platform/sdl/sdl_backend.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "pictures/image.h"
#include "pictures/pictures.h"
#include "platform/core.h"
#include "platform/playfield.h"
#include "platform/sdl/desktop_scale.h"

namespace vorlimba {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return SDL_tolower(static_cast<unsigned char>(x)) ==
                  SDL_tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<PhysicalKey> KeyForScancode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      return PhysicalKey::Return;
    case SDL_SCANCODE_KP_ENTER:
      return PhysicalKey::KeypadEnter;
    case SDL_SCANCODE_LEFT:
      return PhysicalKey::Left;
    case SDL_SCANCODE_RIGHT:
      return PhysicalKey::Right;
    case SDL_SCANCODE_SPACE:
      return PhysicalKey::Space;
    default:
      return std::nullopt;
  }
}

SDL_Rect PlayfieldViewport(int out_w, int out_h) {
  const int factor = std::max(1, std::min(out_w, out_h) / kPlayfieldSize);
  const int size = kPlayfieldSize * factor;
  // A drawable smaller than the playfield (it should never be) keeps the top-left corner.
  return SDL_Rect{std::max(0, (out_w - size) / 2), std::max(0, (out_h - size) / 2), size, size};
}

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

std::unique_ptr<SdlBackend> SdlBackend::Create(const WindowSetup& setup, OpenError& error) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend());
  if (!backend->Open(setup, error)) return nullptr;
  return backend;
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
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  sdl_started_ = true;
  // Without X11 or Wayland, SDL falls back to drivers that open nothing anyone can see.
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver(), SDL_getenv("SDL_VIDEODRIVER"))) {
    error = "no display found";
    Close();
    return false;
  }
  SDL_StopTextInput();
  // Gamepads are a bonus: a system where they cannot be read still plays with the keyboard.
  // Like keys, their presses count only while the window has the focus (SDL drops them when
  // none of its windows has it, and lets releases through).
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) gamepads_ = std::make_unique<Gamepads>();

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

  // The opening size, known only now: the desktop's scale is read from the window's display.
  on_change_ = setup.on_change;
  const SDL_Rect area = UsableArea();
  const int fits = LargestWindowFactor(area.w, area.h, 0, 0);
  const OpeningFactor opening =
      ChooseOpeningFactor(setup.scale, setup.saved_scale, DesktopScale(window_), fits);
  if (opening.option_too_large) {
    error = "the window does not fit the screen at that scale";
    failure.largest_scale = fits;
    Close();
    return false;
  }
  factor_ = opening.factor;
  if (factor_ != 1) {
    const int size = kPlayfieldSize * factor_;
    SDL_SetWindowSize(window_, size, size);
    // Centred on its screen as at its creation, now at its size.
    const auto display = static_cast<unsigned>(std::max(0, SDL_GetWindowDisplayIndex(window_)));
    const auto centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_SetWindowPosition(window_, centred, centred);
  }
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
  const auto pixels = static_cast<size_t>(kPlayfieldSize) * kPlayfieldSize;
  frame_.assign(pixels, 0);
  drawn_.assign(pixels, 0);
  return true;
}

void SdlBackend::Close() {
  gamepads_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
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

void SdlBackend::Show(const Core& core) {
  Upload(core);
  SDL_ShowWindow(window_);
  Redraw();
}

Delivery SdlBackend::DeliverEvents(Keyboard& keys) {
  Delivery delivered;
  bool redraw = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        delivered.close = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            delivered.close = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key-ups that happen elsewhere never reach us: let go of everything.
            keys.ReleaseAll();
            if (gamepads_) gamepads_->ForgetHeld();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (event.type == SDL_KEYDOWN) {
          const std::optional<WindowKey> window_key =
              WindowKeyFor(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
          if (window_key) {
            // The window's own key, not the game's (so Alt+Return starts no game). A key held
            // down changes the window once.
            if (event.key.repeat == 0 && event.key.windowID == SDL_GetWindowID(window_)) {
              OnWindowKey(*window_key);
            }
            break;
          }
        }
        const std::optional<PhysicalKey> key = KeyForScancode(event.key.keysym.scancode);
        if (!key) break;
        const bool down = event.type == SDL_KEYDOWN;
        // A key going down counts only while the window has the keyboard focus; SDL stamps
        // each key event with the window that had it at that moment. Each auto-repeat is a
        // new "went down".
        if (down && event.key.windowID != SDL_GetWindowID(window_)) break;
        keys.Physical(*key, down);
        break;
      }
      default:
        if (gamepads_) gamepads_->Handle(event, keys);
        break;
    }
  }
  if (redraw) Redraw();
  return delivered;
}

SDL_Rect SdlBackend::UsableArea() const {
  SDL_Rect area{0, 0, kPlayfieldSize, kPlayfieldSize};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
  return area;
}

FrameInsets SdlBackend::Frame() const {
  // Known once the window manager has framed the shown window; until then none is counted.
  FrameInsets frame;
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) !=
      0) {
    frame = FrameInsets{};
  }
  return frame;
}

int SdlBackend::LargestFactor() const {
  const FrameInsets frame = Frame();
  const SDL_Rect area = UsableArea();
  return LargestWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
}

void SdlBackend::OnWindowKey(WindowKey key) {
  switch (key) {
    case WindowKey::Grow:
    case WindowKey::Shrink: {
      // Full screen already shows the largest factor; the window's own waits for its return.
      if (IsFullScreen()) return;
      const int step = key == WindowKey::Grow ? 1 : -1;
      const int factor = std::clamp(factor_ + step, 1, std::max(factor_, LargestFactor()));
      if (factor == factor_) return;
      Resize(factor);
      break;
    }
    case WindowKey::ToggleFullScreen:
      SetFullScreen(!IsFullScreen());
      break;
  }
  if (on_change_) on_change_(WindowChoice{factor_, IsFullScreen()});
}

void SdlBackend::Resize(int factor) {
  SDL_Rect old{0, 0, 0, 0};
  SDL_GetWindowPosition(window_, &old.x, &old.y);
  SDL_GetWindowSize(window_, &old.w, &old.h);
  const SDL_Rect place = ResizedAroundCentre(old, kPlayfieldSize * factor, UsableArea(), Frame());
  factor_ = factor;
  SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
}

bool SdlBackend::IsFullScreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::SetFullScreen(bool on) {
  // Full screen at the desktop's own resolution: the playfield at the largest whole factor
  // that fits, centred, black around it (see PlayfieldViewport), and no mouse pointer over it.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (!on) {
    // Back to the window at its factor.
    const int size = kPlayfieldSize * factor_;
    SDL_SetWindowSize(window_, size, size);
  }
}

void SdlBackend::Present(const Core& core) {
  // The title shows the same picture sixty times a second, and the event pump presents again
  // the game frame its early present has just shown: a frame drawn exactly as the one on
  // screen is neither composed nor presented again (an exposed window is redrawn all the same).
  if (shown_.Same(core.playfield(), core.gauge())) return;
  Upload(core);
  Redraw(/*only_changes=*/true);
}

void SdlBackend::Upload(const Core& core) {
  core.ComposeFrameInto(PixelView{frame_.data(), kPlayfieldSize, kPlayfieldSize,
                                  static_cast<size_t>(kPlayfieldSize)});
  shown_.Record(core.playfield(), core.gauge());
}

namespace {

// Draws rows [first, last) of the 180 x 180 `frame` into `surface` (32-bit, in the frame's own
// pixel format) at `target`, each pixel an N x N square: a row is widened once, then copied
// to the N - 1 rows under it.
void DrawScaledRows(const Rgb* frame, int first, int last, SDL_Surface* surface,
                    const SDL_Rect& target) {
  const int factor = target.w / kPlayfieldSize;
  const auto factor_px = static_cast<size_t>(factor);
  const auto row_bytes = static_cast<size_t>(target.w) * sizeof(Rgb);
  const auto pitch = static_cast<size_t>(surface->pitch);
  auto* base = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(target.x) * sizeof(Rgb);
  for (int y = first; y < last; ++y) {
    const Rgb* source = frame + static_cast<size_t>(y) * kPlayfieldSize;
    uint8_t* top = base + static_cast<size_t>(target.y + y * factor) * pitch;
    auto* out = reinterpret_cast<Rgb*>(top);
    for (int x = 0; x < kPlayfieldSize; ++x) {
      out = std::fill_n(out, factor_px, source[x]);
    }
    for (int copy = 1; copy < factor; ++copy) {
      std::memcpy(top + static_cast<size_t>(copy) * pitch, top, row_bytes);
    }
  }
}

}  // namespace

void SdlBackend::Redraw(bool only_changes) {
  // SDL makes the window's surface again when the window's size changes: a new one holds
  // nothing of ours, and is drawn whole, black around the playfield when it does not fill it.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool same_surface =
      surface == surface_ && surface->w == surface_w_ && surface->h == surface_h_;
  surface_ = surface;
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  const SDL_Rect target = PlayfieldViewport(surface->w, surface->h);
  const int factor = target.w / kPlayfieldSize;
  const bool whole = !only_changes || !same_surface;

  // The rows that differ from the ones on the surface; a frame that differs nowhere (the
  // same picture drawn anew) sends nothing.
  int first = 0;
  int last = kPlayfieldSize;
  if (!whole) {
    auto row_same = [&](int y) {
      const size_t at = static_cast<size_t>(y) * kPlayfieldSize;
      return std::memcmp(&frame_[at], &drawn_[at], kPlayfieldSize * sizeof(Rgb)) == 0;
    };
    while (first < last && row_same(first)) {
      ++first;
    }
    while (last > first && row_same(last - 1)) {
      --last;
    }
    if (first == last) return;
  }

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole && (target.w < surface->w || target.h < surface->h)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  const bool fits = target.x + target.w <= surface->w && target.y + target.h <= surface->h;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888 && fits) {
    DrawScaledRows(frame_.data(), first, last, surface, target);
  } else if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
                 frame_.data(), kPlayfieldSize, kPlayfieldSize, 32,
                 kPlayfieldSize * static_cast<int>(sizeof(Rgb)), SDL_PIXELFORMAT_RGB888)) {
    // A display of another pixel format, or a window squeezed below the playfield's size
    // (it should never be): SDL converts, scales and clips.
    SDL_Rect from{0, first, kPlayfieldSize, last - first};
    SDL_Rect to{target.x, target.y + first * factor, target.w, (last - first) * factor};
    SDL_BlitScaled(picture, &from, surface, &to);
    SDL_FreeSurface(picture);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const size_t from_pixel = static_cast<size_t>(first) * kPlayfieldSize;
  const size_t to_pixel = static_cast<size_t>(last) * kPlayfieldSize;
  std::copy(frame_.begin() + static_cast<std::ptrdiff_t>(from_pixel),
            frame_.begin() + static_cast<std::ptrdiff_t>(to_pixel),
            drawn_.begin() + static_cast<std::ptrdiff_t>(from_pixel));

  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect rows{target.x, target.y + first * factor, target.w, (last - first) * factor};
    SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
  }
}

void SdlBackend::End() {
  Close();
  std::exit(0);
}

}  // namespace vorlimba
