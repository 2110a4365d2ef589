/*
 * Sizes the window in whole multiples of the playfield and switches it to and from full screen.
 * The monitor's area and the frame's thickness are asked for at each use, so they follow the
 * window to another monitor. Resize keeps the chosen factor in factor_, and SetFullScreen saves
 * the old rectangle in windowed_ on the way in; the way back needs both.
 */
#include "platform/win32/system.h"
#include "platform/win32/win32_backend.h"

namespace vorlimba::win32 {

namespace {

constexpr DWORD kFullScreenStyle = WS_POPUP;

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

ScreenRect FromRect(const RECT& r) {
  // Right and bottom are edges, not sizes: left 1920 and right 3840 make a width of 1920.
  return ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// GetDpiForWindow is looked up at run time because older Windows lacks it; the device context's
// density is the fallback, then kBaseDpi.
UINT Win32Backend::Dpi() const {
  if (auto get = Lookup<GetDpiForWindowFn>(User32(), "GetDpiForWindow")) {
    if (const UINT dpi = get(window_); dpi != 0) return dpi;
  }
  UINT dpi = kBaseDpi;
  if (HDC dc = GetDC(window_)) {
    dpi = static_cast<UINT>(std::max(1, GetDeviceCaps(dc, LOGPIXELSX)));
    ReleaseDC(window_, dc);
  }
  return dpi;
}

ScreenRect Win32Backend::WorkArea() const {
  return MonitorRect(/*work=*/true);
}

ScreenRect Win32Backend::MonitorArea() const {
  return MonitorRect(/*work=*/false);
}

ScreenRect Win32Backend::MonitorRect(bool work) const {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
    // The fallback is the whole primary screen, even when the work area was asked for.
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return FromRect(work ? info.rcWork : info.rcMonitor);
}

FrameInsets Win32Backend::Frame() const {
  RECT r{0, 0, 0, 0};
  bool done = false;
  if (auto adjust = Lookup<AdjustForDpiFn>(User32(), "AdjustWindowRectExForDpi")) {
    done = adjust(&r, kStyle, FALSE, 0, Dpi()) != 0;
  }
  if (!done) AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  // The empty rectangle has grown outwards, so left and top are negative: {-8, -31, 8, 8} means 31
  // above and 8 on each other side.
  return FrameInsets{-r.top, -r.left, r.bottom, r.right};
}

int Win32Backend::LargestFactor() const {
  const FrameInsets frame = Frame();
  const ScreenRect area = WorkArea();
  return LargestWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
}

void Win32Backend::OnWindowKey(WindowKey key) {
  ActOnWindowKey(key, *this, on_change_);
}

void Win32Backend::Resize(int factor) {
  RECT client{};
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const ScreenRect old{origin.x, origin.y, client.right, client.bottom};
  const FrameInsets frame = Frame();
  const ScreenRect place = ResizedAroundCentre(old, kPlayfieldSize * factor, WorkArea(), frame);
  factor_ = factor;
  // `place` is the client area, but SetWindowPos takes the outer rectangle, so the frame is added
  // back.
  SetWindowPos(window_, nullptr, place.x - frame.left, place.y - frame.top,
               place.w + frame.left + frame.right, place.h + frame.top + frame.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Backend::SetFullScreen(bool on) {
  // Entering twice would overwrite windowed_ with the full-screen rectangle.
  if (on == fullscreen_) return;
  // The new style replaces every bit, so WS_VISIBLE must be given again.
  const auto style = static_cast<LONG_PTR>((on ? kFullScreenStyle : kStyle) | WS_VISIBLE);
  const LONG_PTR old_style = GetWindowLongPtrW(window_, GWL_STYLE);
  RECT windowed{};
  GetWindowRect(window_, &windowed);
  SetWindowLongPtrW(window_, GWL_STYLE, style);
  bool moved = false;
  if (on) {
    // A borderless window over the whole monitor: the playfield at the largest whole factor
    // that fits, centred, black around it.
    const ScreenRect monitor = MonitorArea();
    moved = SetWindowPos(window_, HWND_TOP, monitor.x, monitor.y, monitor.w, monitor.h,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE) != 0;
  } else {
    // Back to the window, where it was, at its factor.
    const FrameInsets frame = Frame();
    // Only the saved corner is reused; the size is worked out anew from factor_.
    const int size = kPlayfieldSize * factor_;
    moved = SetWindowPos(window_, nullptr, windowed_.left, windowed_.top,
                         size + frame.left + frame.right, size + frame.top + frame.bottom,
                         SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
  }
  if (!moved) {
    // The window stays as it was.
    troubles_.Report(Trouble::FullScreen,
                     on ? "cannot switch to full screen" : "cannot leave full screen");
    SetWindowLongPtrW(window_, GWL_STYLE, old_style);
    // Moves nothing: SWP_FRAMECHANGED makes Windows apply the restored style.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Stored only once the move has succeeded, so a failed switch leaves both fields true to the
  // window.
  if (on) windowed_ = windowed;
  fullscreen_ = on;
  InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace vorlimba::win32
