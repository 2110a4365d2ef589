#include "platform/sdl/sdl_backend.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "pictures/image.h"
#include "pictures/pictures.h"
#include "platform/core.h"
#include "platform/playfield.h"

namespace vorlimba {

namespace {

constexpr int kFramePitch = kPlayfieldSize * static_cast<int>(sizeof(uint32_t));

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

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string& error) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend());
  if (!backend->Open(error)) return nullptr;
  return backend;
}

SdlBackend::~SdlBackend() {
  Close();
}

bool SdlBackend::Open(std::string& error) {
  // Leave the desktop's compositor running while the window is open (some desktops flicker
  // when it steps aside), and never let a frame wait for the display's refresh: the game
  // paces itself.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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

  window_ =
      SDL_CreateWindow("Vorlimba", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPlayfieldSize,
                       kPlayfieldSize, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }

  const Image& icon = WindowIcon();
  if (icon.width > 0 && icon.height > 0) {
    std::vector<uint32_t> pixels(icon.pixels.begin(), icon.pixels.end());
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGB888)) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kPlayfieldSize, kPlayfieldSize);
  if (texture_ == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  frame_.assign(static_cast<size_t>(kPlayfieldSize) * kPlayfieldSize, 0);
  return true;
}

void SdlBackend::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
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
  const Image& frame = core.ComposedFrame();
  frame_.assign(frame.pixels.begin(), frame.pixels.end());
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
      case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures; make the frame's texture again.
        SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kPlayfieldSize, kPlayfieldSize);
        if (texture_ != nullptr) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        redraw = true;
        break;
      default:
        break;
    }
  }
  if (redraw) Redraw();
  return delivered;
}

void SdlBackend::Present(const Core& core) {
  const Image& frame = core.ComposedFrame();
  // The title shows the same picture sixty times a second: a frame the window already
  // shows costs no upload and no present (an exposed window is redrawn all the same).
  if (std::equal(frame.pixels.begin(), frame.pixels.end(), frame_.begin())) return;
  std::copy(frame.pixels.begin(), frame.pixels.end(), frame_.begin());
  Redraw();
}

void SdlBackend::Redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) {
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), kFramePitch);
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const SDL_Rect target = PlayfieldViewport(out_w, out_h);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void SdlBackend::End() {
  Close();
  std::exit(0);
}

}  // namespace vorlimba
