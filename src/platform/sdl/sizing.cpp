#include <SDL.h>

#include <algorithm>

#include "platform/sdl/frame_extents.h"
#include "platform/sdl/sdl_backend.h"

namespace vorlimba {

SDL_Rect SdlBackend::UsableArea() const {
  SDL_Rect area{0, 0, kPlayfieldSize, kPlayfieldSize};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
  return area;
}

FrameInsets SdlBackend::Frame() const {
  // SDL knows the frame once the window manager has framed the shown window; before that, the
  // frame the window manager has said it will draw; with neither, none is counted.
  FrameInsets frame;
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) !=
          0 ||
      (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0)) {
    frame = FrameExtents(window_).value_or(FrameInsets{});
  }
  return frame;
}

int SdlBackend::LargestFactor() const {
  const FrameInsets frame = Frame();
  const SDL_Rect area = UsableArea();
  return LargestWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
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

namespace {

// SDL puts the mouse pointer back at the same place in the window after a switch to or from
// full screen, which moves it on the screen as much as the window moved. The player's pointer
// stays where they left it.
class PointerKeptStill {
 public:
  PointerKeptStill() { SDL_GetGlobalMouseState(&x_, &y_); }
  ~PointerKeptStill() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (x != x_ || y != y_) SDL_WarpMouseGlobal(x_, y_);
  }
  PointerKeptStill(const PointerKeptStill&) = delete;
  PointerKeptStill& operator=(const PointerKeptStill&) = delete;

 private:
  int x_ = 0;
  int y_ = 0;
};

}  // namespace

void SdlBackend::SetFullScreen(bool on) {
  // Full screen at the desktop's own resolution: the playfield at the largest whole factor
  // that fits, centred, black around it (see the scaler), and no mouse pointer over it.
  const bool was_windowed = !IsFullScreen();
  if (on && was_windowed && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) {
    // Where the window goes back to.
    SDL_GetWindowPosition(window_, &windowed_at_.x, &windowed_at_.y);
  }
  const PointerKeptStill pointer;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    // The window stays as it is, and the game plays on in it.
    troubles_.Report(Trouble::FullScreen,
                     on ? "cannot switch to full screen" : "cannot leave full screen");
    return;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (!on) {
    // Back to the window at its factor, where it was.
    const int size = kPlayfieldSize * factor_;
    SDL_SetWindowSize(window_, size, size);
    SDL_SetWindowPosition(window_, windowed_at_.x, windowed_at_.y);
  }
}

}  // namespace vorlimba
