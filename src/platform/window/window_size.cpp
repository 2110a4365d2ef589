#include "platform/window/window_size.h"

#include <algorithm>

#include "platform/playfield.h"

namespace vorlimba {

int LargestWindowFactor(int area_w, int area_h, int frame_w, int frame_h) {
  const int room = std::min(area_w - std::max(0, frame_w), area_h - std::max(0, frame_h));
  return std::max(1, room / kPlayfieldSize);
}

int RoomyWindowFactor(int area_w, int area_h, int frame_w, int frame_h) {
  // 180N + frame <= 3/4 of a side exactly when it is at most the whole pixels of that.
  return LargestWindowFactor(std::max(0, area_w) * 3 / 4, std::max(0, area_h) * 3 / 4, frame_w,
                             frame_h);
}

OpeningFactor ChooseOpeningFactor(std::optional<int> option, std::optional<int> saved, int desktop,
                                  int roomy, int fits) {
  fits = std::max(1, fits);
  if (option) return {*option, *option > fits};
  const int wanted = saved ? *saved : std::max(desktop, roomy);
  return {std::clamp(wanted, 1, fits), false};
}

ScreenRect ResizedAroundCentre(const ScreenRect& old, int size, const ScreenRect& area,
                               const FrameInsets& frame) {
  // Sizes change in steps of 180 pixels, so the centre stays exactly where it was and
  // growing then shrinking puts the window back in its place.
  auto place = [size](int start, int length, int lowest, int highest) {
    int pos = start + (length - size) / 2;
    // Too big for the area at all: its top-left corner (and the frame's) stays on screen.
    if (pos > highest) pos = highest;
    if (pos < lowest) pos = lowest;
    return pos;
  };
  const int x = place(old.x, old.w, area.x + frame.left, area.x + area.w - frame.right - size);
  const int y = place(old.y, old.h, area.y + frame.top, area.y + area.h - frame.bottom - size);
  return ScreenRect{x, y, size, size};
}

ScreenRect CentredPlace(const ScreenRect& area, int size, const FrameInsets& frame) {
  const ScreenRect inside{area.x + frame.left, area.y + frame.top,
                          area.w - frame.left - frame.right, area.h - frame.top - frame.bottom};
  return ResizedAroundCentre(inside, size, area, frame);
}

std::optional<WindowChoice> AfterWindowKey(WindowKey key, const WindowChoice& now,
                                           const std::function<int()>& largest) {
  if (key == WindowKey::ToggleFullScreen) return WindowChoice{now.scale, !now.fullscreen};
  // Full screen already shows the largest factor; the window's own waits for its return.
  if (now.fullscreen) return std::nullopt;
  const int step = key == WindowKey::Grow ? 1 : -1;
  const int factor = std::clamp(now.scale + step, 1, std::max(now.scale, largest()));
  if (factor == now.scale) return std::nullopt;
  return WindowChoice{factor, false};
}

void ActOnWindowKey(WindowKey key, SizedWindow& window,
                    const std::function<void(const WindowChoice&)>& on_change) {
  const WindowChoice now = window.Chosen();
  const std::optional<WindowChoice> next =
      AfterWindowKey(key, now, [&window] { return window.LargestFactor(); });
  if (!next) return;
  if (next->fullscreen != now.fullscreen) {
    window.SetFullScreen(next->fullscreen);
  } else {
    window.Resize(next->scale);
  }
  if (on_change) on_change(window.Chosen());
}

}  // namespace vorlimba
