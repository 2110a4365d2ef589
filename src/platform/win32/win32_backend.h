// The game's window on Windows, made with Win32 alone: a client area of 180N x 180N pixels
// that shows the playfield scaled N times, or a borderless window over the whole monitor with
// the playfield as large as it fits, black around it.
//
// The platform core does everything that is the same for every backend (the playfield, the
// key records, the timer, the present throttle), and the window layer's presenter shows the
// frames; this backend only opens the window and keeps time with the performance counter
// (window.cpp), reads the keyboard, the XInput gamepads and the close button (messages.cpp),
// sizes the window on the player's keys and switches full screen (sizing.cpp), and gives the
// presenter its pixels (present.cpp). What it cannot do it says once, and plays on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/playfield.h"
#include "platform/timing.h"
#include "platform/win32/keymap.h"
#include "platform/win32/xinput_pads.h"
#include "platform/window/presenter.h"
#include "platform/window/scaler.h"
#include "platform/window/trouble.h"
#include "platform/window/window_size.h"

namespace vorlimba::win32 {

class Win32Backend : public PresentedBackend, private SizedWindow {
 public:
  // Makes the process aware of each monitor's DPI, starts the millisecond timer and creates
  // the window, still hidden, at its opening size. On failure returns null and says why in
  // `error`.
  static std::unique_ptr<Win32Backend> Create(const WindowSetup& setup, OpenError& error);
  ~Win32Backend() override;

  uint32_t Clock() override;
  void Sleep(uint32_t ms) override;
  void Show(const Core& core) override;
  Delivery DeliverEvents(Keyboard& keys) override;
  bool PaceWait(const Core& core, uint32_t ms) override;
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override;
  void ReadHeldKeys(Keyboard& keys) override;
  int Factor() const override;
  SizedWindow* Sizing() override { return this; }
  std::string TakeScreenshot(const Core& core) override;
  void SaveClip(const Core& core) override;
  std::string ClipNote() override;

 private:
  Win32Backend();
  bool Open(const WindowSetup& setup, OpenError& error);
  void Close();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool OnKey(UINT message, WPARAM wparam, LPARAM lparam);
  // The window lost the keyboard focus or was minimised.
  void FocusLost();

  // The window's pixels for the presenter, and their sending to the screen.
  std::optional<WindowPixels> Pixels(bool& fresh) override;
  bool Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
            Sent what) override;
  // The window's pixels (a DIB section) at the client area's size, made anew when that size
  // changed; true when they were, and so hold nothing of ours.
  bool FitPixels(int width, int height);
  // Puts what was drawn on the screen now.
  void ShowNow();
  // Waits until a message comes or `ms` have passed (kNoTimeout: however long it takes).
  void WaitForMessage(uint32_t ms);

  // The monitor's usable part (its work area), the frame Windows draws around the client area
  // at the window's DPI, and the largest factor whose window fits in that part.
  ScreenRect WorkArea() const;
  ScreenRect MonitorArea() const;
  // The window's monitor, its work area or all of it (the primary screen where Windows cannot
  // tell).
  ScreenRect MonitorRect(bool work) const;
  FrameInsets Frame() const;
  WindowChoice Chosen() const override { return {factor_, fullscreen_}; }
  int LargestFactor() const override;
  UINT Dpi() const;
  void OnWindowKey(WindowKey key);
  // Makes the client area 180N x 180N around its centre, kept on the monitor.
  void Resize(int factor) override;
  void SetFullScreen(bool on) override;
  // Reads the gamepads, and now and then looks for new ones.
  void PollPads();
  bool PadsConnected() const;

  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;  // the waitable timer that paces frames
  WakeMargin wake_margin_;  // how late the timer has woken lately
  bool period_set_ = false;
  LARGE_INTEGER frequency_{};
  LARGE_INTEGER origin_{};

  InputQueue input_;  // what the messages brought, until the next delivery
  bool close_requested_ = false;
  bool focused_ = false;
  bool delivered_ = false;  // the last delivery brought a message

  // What the window gives up on, said once each.
  TroubleReport troubles_;
  HDC memory_dc_ = nullptr;  // holds the window's pixels for BitBlt
  HBITMAP pixels_bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  void* pixels_ = nullptr;  // the DIB section's 32-bit pixels, rows from the top
  int pixels_w_ = 0;
  int pixels_h_ = 0;

  int factor_ = 1;  // the window's factor, also while full screen
  bool fullscreen_ = false;
  RECT windowed_{};  // where the window was before it went full screen
  std::function<void(const WindowChoice&)> on_change_;
  std::function<void()> on_mute_;
  KeyBindings bindings_;  // which key does what

  XInputPads pads_;
  uint32_t pads_probed_ = 0;  // when the empty slots were last looked at
  bool probe_pads_ = true;
};

}  // namespace vorlimba::win32
