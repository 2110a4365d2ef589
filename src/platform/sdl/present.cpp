/*
 * Lends the presenter memory to draw a frame in, then puts the drawn rows on the screen. Pixels
 * hands out the window's own surface when its format is RGB888, and otherwise a converted_ surface
 * of the same size. Send comes after a Pixels that succeeded: it releases the lock taken there,
 * copies converted_ over if that was drawn in, and updates the window.
 */
#include <SDL.h>

#include "platform/core.h"
#include "platform/sdl/sdl_backend.h"

namespace vorlimba {

void SdlBackend::Show(const Core& core) {
  SDL_ShowWindow(window_);
  PresentedBackend::Show(core);
}

std::optional<WindowPixels> SdlBackend::Pixels(bool& fresh) {
  // SDL makes the window's surface again when the window's size changes: a new one holds
  // nothing of ours.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    troubles_.Report(Trouble::Draw, "cannot draw into the window");
    surface_ = nullptr;
    return std::nullopt;
  }
  // The size is compared as well as the address, because a new surface can be allocated where the
  // old one was.
  fresh = surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_;
  surface_ = surface;
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    locked_ = SDL_MUSTLOCK(surface);
    if (locked_ && SDL_LockSurface(surface) != 0) {
      troubles_.Report(Trouble::SurfaceLock, "cannot lock the window's pixels");
      locked_ = false;
      return std::nullopt;
    }
    return WindowPixels{surface->pixels, surface->w, surface->h,
                        static_cast<size_t>(surface->pitch)};
  }
  // A display of another pixel format (16 bits a pixel, say): the picture is drawn into
  // pixels of our own, which SDL converts as it copies them into the window's.
  if (converted_ == nullptr || converted_->w != surface->w || converted_->h != surface->h) {
    // Freeing null does nothing, so the first frame takes this path too.
    SDL_FreeSurface(converted_);
    converted_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    fresh = true;
    if (converted_ == nullptr) {
      troubles_.Report(Trouble::Draw, "cannot draw the frame into the window");
      return std::nullopt;
    }
  }
  return WindowPixels{converted_->pixels, converted_->w, converted_->h,
                      static_cast<size_t>(converted_->pitch)};
}

bool SdlBackend::Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
                      Sent) {
  // Unlocked before the return for empty rows, or a frame without changes would leave the surface
  // locked.
  if (locked_) SDL_UnlockSurface(surface_);
  locked_ = false;
  if (rows.empty()) return true;
  // Rows are the playfield's, with `last` excluded: rows 10 to 20 at factor 3 and at.y 40 give y
  // 70 and height 30.
  const SDL_Rect changed{at.x, at.y + rows.first * at.factor, at.size(),
                         (rows.last - rows.first) * at.factor};
  if (converted_ != nullptr && pixels.pixels == converted_->pixels) {
    // SDL_BlitSurface writes the clipped rectangle into `to`, so `changed` stays intact for the
    // update below.
    SDL_Rect from = whole ? SDL_Rect{0, 0, pixels.width, pixels.height} : changed;
    SDL_Rect to = from;
    if (SDL_BlitSurface(converted_, &from, surface_, &to) != 0) {
      troubles_.Report(Trouble::Draw, "cannot draw the frame into the window");
      return false;
    }
  }
  const int result =
      whole ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  if (result != 0) {
    troubles_.Report(Trouble::WindowUpdate, "cannot show the frame in the window");
    return false;
  }
  return true;
}

}  // namespace vorlimba
