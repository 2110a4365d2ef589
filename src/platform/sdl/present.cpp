#include <SDL.h>

#include "platform/core.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window/scaler.h"

namespace vorlimba {

void SdlBackend::Show(const Core& core) {
  Compose(core);
  SDL_ShowWindow(window_);
  Redraw();
}

bool SdlBackend::ShowFrame(const Core& core) {
  // The title shows the same picture sixty times a second, and the event pump presents again
  // the game frame its early present has just shown: a frame drawn exactly as the one on
  // screen is neither composed nor presented again (an exposed window is redrawn all the same).
  if (shown_.Same(core.playfield(), core.gauge())) return false;
  Compose(core);
  Redraw(/*only_changes=*/true);
  return true;
}

void SdlBackend::PresentEarly(const Core& core) {
  still_.ShownEarly(ShowFrame(core));
}

void SdlBackend::Present(const Core& core) {
  still_.Presented(ShowFrame(core));
}

void SdlBackend::ShowOverlay(const Core& core) {
  // Drawn over the frame on screen: the whole window again, which takes the last overlay away.
  overlay_ = core.overlay();
  still_.Changed();
  Redraw();
}

void SdlBackend::Compose(const Core& core) {
  core.ComposeFrameInto(scaler_.frame());
  shown_.Record(core.playfield(), core.gauge());
}

void SdlBackend::Redraw(bool only_changes) {
  // SDL makes the window's surface again when the window's size changes: a new one holds
  // nothing of ours, and is drawn whole, black around the playfield when it does not fill it.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    troubles_.Report(Trouble::Draw, "cannot draw into the window");
    surface_ = nullptr;
    return;
  }
  const bool same_surface =
      surface == surface_ && surface->w == surface_w_ && surface->h == surface_h_;
  // Whatever is laid over the frame is drawn again with it, over the whole window.
  const bool whole = !only_changes || !same_surface || overlay_on_surface_ || !overlay_.empty();
  const Viewport at = PlayfieldViewport(surface->w, surface->h);
  const int factor = at.factor;
  // A frame that differs nowhere from the one on the surface (the same picture drawn anew)
  // sends nothing.
  const RowSpan rows = scaler_.RowsToDraw(whole);
  if (rows.empty()) return;

  // Until this redraw has reached the screen, the surface holds nothing known of ours: after
  // a failure the next redraw draws the whole window again.
  surface_ = nullptr;
  if (!DrawInto(surface, at, rows, whole)) return;

  const int result = whole ? SDL_UpdateWindowSurface(window_) : [&] {
    const SDL_Rect sent{at.x, at.y + rows.first * factor, at.size(),
                        (rows.last - rows.first) * factor};
    return SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
  }();
  if (result != 0) {
    troubles_.Report(Trouble::WindowUpdate, "cannot show the frame in the window");
    return;
  }
  scaler_.MarkDrawn(rows);
  surface_ = surface;
  surface_w_ = surface->w;
  surface_h_ = surface->h;
}

bool SdlBackend::DrawInto(SDL_Surface* surface, const Viewport& at, RowSpan rows, bool whole) {
  if (whole && (at.size() < surface->w || at.size() < surface->h) &&
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) {
    troubles_.Report(Trouble::Draw, "cannot draw the frame into the window");
    return false;
  }
  if (surface->format->format == SDL_PIXELFORMAT_RGB888 && Fits(at, surface->w, surface->h)) {
    const bool must_lock = SDL_MUSTLOCK(surface);
    if (must_lock && SDL_LockSurface(surface) != 0) {
      troubles_.Report(Trouble::SurfaceLock, "cannot lock the window's pixels");
      return false;
    }
    scaler_.Draw(
        rows,
        WindowPixels{surface->pixels, surface->w, surface->h, static_cast<size_t>(surface->pitch)},
        at);
    overlay_on_surface_ = !overlay_.empty();
    if (overlay_on_surface_) {
      DrawOverlay(PixelView{static_cast<Rgb*>(surface->pixels), surface->w, surface->h,
                            static_cast<size_t>(surface->pitch) / sizeof(Rgb)},
                  at.x, at.y, at.factor, overlay_);
    }
    if (must_lock) SDL_UnlockSurface(surface);
    return true;
  }
  // A display of another pixel format, or a window squeezed below the playfield's size (it
  // should never be): SDL converts, scales and clips.
  const PixelView frame = scaler_.frame();
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      frame.pixels, frame.width, frame.height, 32, static_cast<int>(frame.stride * sizeof(Rgb)),
      SDL_PIXELFORMAT_RGB888);
  bool drawn = false;
  if (picture != nullptr) {
    SDL_Rect from{0, rows.first, kPlayfieldSize, rows.last - rows.first};
    SDL_Rect to{at.x, at.y + rows.first * at.factor, at.size(),
                (rows.last - rows.first) * at.factor};
    drawn = SDL_BlitScaled(picture, &from, surface, &to) == 0;
    SDL_FreeSurface(picture);
  }
  if (!drawn) troubles_.Report(Trouble::Draw, "cannot draw the frame into the window");
  return drawn;
}

}  // namespace vorlimba
