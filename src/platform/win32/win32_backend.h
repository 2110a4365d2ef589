// The game's window on Windows, made with Win32 alone: a client area of 180N x 180N pixels
// that shows the playfield scaled N times, or a borderless window over the whole monitor with
// the playfield as large as it fits, black around it.
//
// The platform core does everything that is the same for every backend (the playfield, the
// key records, the timer, the present throttle); this backend only opens the window, shows
// frames in it, reads the keyboard, the XInput gamepads and the close button, sizes the window
// on the player's keys, and keeps time with the performance counter.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/playfield.h"
#include "platform/win32/keymap.h"
#include "platform/win32/xinput_pads.h"
#include "platform/window_size.h"

namespace vorlimba::win32 {

// Where the 180 x 180 playfield goes in a client area of out_w x out_h pixels: scaled by the
// largest whole factor that fits (at least 1), and centred, so every playfield pixel is a
// sharp square of device pixels.
ScreenRect PlayfieldPlace(int out_w, int out_h);

struct OpenError {
  std::string reason;  // one line
  // Set when the window could have opened but `WindowSetup::scale` does not fit the screen:
  // the largest factor that does.
  std::optional<int> largest_scale;
};

class Win32Backend : public Backend {
 public:
  // Makes the process aware of each monitor's DPI, starts the millisecond timer and creates
  // the window, still hidden, at its opening size. On failure returns null and says why in
  // `error`.
  static std::unique_ptr<Win32Backend> Create(const WindowSetup& setup, OpenError& error);
  ~Win32Backend() override;

  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  uint32_t Clock() override;
  void Sleep(uint32_t ms) override;
  void Show(const Core& core) override;
  Delivery DeliverEvents(Keyboard& keys) override;
  void Present(const Core& core) override;
  void PresentEarly(const Core& core) override { Present(core); }
  [[noreturn]] void End() override;

 private:
  Win32Backend() = default;
  bool Open(const WindowSetup& setup, OpenError& error);
  void Close();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool OnKey(UINT message, WPARAM wparam, LPARAM lparam);

  // Composes the core's frame into `frame_`.
  void Compose(const Core& core);
  // Draws rows [first, last) of `frame_` into the window (all of them and the black around
  // them when `whole`), and records them as shown.
  void Draw(HDC dc, int first, int last, bool whole);
  // Puts what was drawn on the screen now.
  void ShowNow();

  // The monitor's usable part (its work area), the frame Windows draws around the client area
  // at the window's DPI, and the largest factor whose window fits in that part.
  ScreenRect WorkArea() const;
  ScreenRect MonitorArea() const;
  FrameInsets Frame() const;
  int LargestFactor() const;
  UINT Dpi() const;
  void OnWindowKey(WindowKey key);
  // Makes the client area 180N x 180N around its centre, kept on the monitor.
  void Resize(int factor);
  void SetFullScreen(bool on);
  // Reads the gamepads, and now and then looks for new ones.
  void PollPads(Keyboard& keys);

  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;  // the waitable timer that paces frames
  bool period_set_ = false;
  LARGE_INTEGER frequency_{};
  LARGE_INTEGER origin_{};

  Keyboard* keys_ = nullptr;      // the core's, from the first delivery on
  bool delivering_ = false;       // within DeliverEvents
  bool release_pending_ = false;  // the focus went outside DeliverEvents
  bool close_requested_ = false;
  bool focused_ = false;

  ShownFrame shown_;        // the frame `frame_` holds
  std::vector<Rgb> frame_;  // the newest frame, 180 x 180
  std::vector<Rgb> drawn_;  // the frame in the window, 180 x 180
  bool drawn_valid_ = false;

  int factor_ = 1;  // the window's factor, also while full screen
  bool fullscreen_ = false;
  RECT windowed_{};  // where the window was before it went full screen
  std::function<void(const WindowChoice&)> on_change_;

  XInputPads pads_;
  uint32_t pads_probed_ = 0;  // when the empty slots were last looked at
  bool probe_pads_ = true;
};

}  // namespace vorlimba::win32
