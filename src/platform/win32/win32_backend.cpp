#include "platform/win32/win32_backend.h"

#include <knownfolders.h>
#include <mmsystem.h>
#include <shlobj.h>
#include <xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/core.h"
#include "platform/win32/console.h"
#include "platform/win32/wide.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace vorlimba::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Vorlimba";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr UINT kBaseDpi = 96;
// The program's icon in its resources (see main_win32.rc).
constexpr WORD kIconResource = 1;
// Empty controller slots are looked at this often (and whenever a device comes or goes):
// asking XInput about an empty slot is slow, so it is not done on every frame.
constexpr uint32_t kPadProbeMs = 2000;
// A message of ours that nobody sends.
constexpr UINT kNeverSent = WM_APP + 0x2A1;

// The functions of newer Windows versions, looked up at run time so that the program starts
// on any Windows 10, and under Wine.
using SetDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using XInputGetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE User32() {
  return GetModuleHandleW(L"user32.dll");
}

XInputGetStateFn XInputGetStateFunction() {
  static const XInputGetStateFn function = [] {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
      if (HMODULE module = LoadLibraryW(name)) {
        if (auto fn = Lookup<XInputGetStateFn>(module, "XInputGetState")) return fn;
      }
    }
    return XInputGetStateFn{nullptr};
  }();
  return function;
}

void BecomeDpiAware() {
  // Each monitor's own DPI, and the window's pixels are the screen's: the playfield is scaled
  // by whole factors here, never stretched by the system. (The program's manifest says the
  // same; this covers a system that does not read it.)
  if (auto set = Lookup<SetDpiAwarenessContextFn>(User32(), "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
  }
}

std::string LastErrorText() {
  return SystemErrorText(GetLastError());
}

// The user's Pictures folder, where Windows keeps pictures (and screenshots); empty when there
// is none.
std::string PicturesFolder() {
  wchar_t* known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = Narrow(known);
  }
  CoTaskMemFree(known);
  return folder;
}

ScreenRect FromRect(const RECT& r) {
  return ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

std::unique_ptr<Win32Backend> Win32Backend::Create(const WindowSetup& setup, OpenError& error) {
  std::unique_ptr<Win32Backend> backend(new Win32Backend());
  if (!backend->Open(setup, error)) return nullptr;
  return backend;
}

Win32Backend::~Win32Backend() {
  Close();
}

bool Win32Backend::Open(const WindowSetup& setup, OpenError& failure) {
  BecomeDpiAware();
  QueryPerformanceFrequency(&frequency_);
  QueryPerformanceCounter(&origin_);
  // Sleeps that end within a millisecond of when they are asked to: the game's frames are
  // 50 ms apart, and Windows' default tick is 15.6 ms.
  period_set_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_OWNDC;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = kClassName;
  window_class.hIcon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
  if (RegisterClassExW(&window_class) == 0) {
    failure.reason = "cannot register the window class: " + LastErrorText();
    return false;
  }

  // Not resizable: no border to drag and no maximise button.
  window_ = CreateWindowExW(0, kClassName, L"Vorlimba", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            kPlayfieldSize, kPlayfieldSize, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    failure.reason = "cannot create the window: " + LastErrorText();
    Close();
    return false;
  }

  // The opening size, known only now: the desktop's scale is the DPI of the window's monitor.
  on_change_ = setup.on_change;
  on_mute_ = setup.on_mute;
  const int desktop = std::max(1, static_cast<int>(Dpi() / kBaseDpi));
  const OpeningFactor opening =
      ChooseOpeningFactor(setup.scale, setup.saved_scale, desktop, LargestFactor());
  if (opening.option_too_large) {
    failure.reason = "the window does not fit the screen at that scale";
    failure.largest_scale = LargestFactor();
    Close();
    return false;
  }
  factor_ = opening.factor;
  // Centred in the monitor's work area, with its frame.
  const int size = kPlayfieldSize * factor_;
  const FrameInsets frame = Frame();
  const ScreenRect place = CentredPlace(WorkArea(), size, frame);
  SetWindowPos(window_, nullptr, place.x - frame.left, place.y - frame.top,
               size + frame.left + frame.right, size + frame.top + frame.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (setup.fullscreen) SetFullScreen(true);

  memory_dc_ = CreateCompatibleDC(nullptr);
  if (memory_dc_ == nullptr) {
    failure.reason = "cannot draw: " + LastErrorText();
    Close();
    return false;
  }
  // A game keeps the screen awake, as a film does, while its window is open.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  return true;
}

void Win32Backend::Close() {
  if (memory_dc_ != nullptr) {
    if (old_bitmap_ != nullptr) SelectObject(memory_dc_, old_bitmap_);
    DeleteDC(memory_dc_);
  }
  memory_dc_ = nullptr;
  old_bitmap_ = nullptr;
  if (pixels_bitmap_ != nullptr) DeleteObject(pixels_bitmap_);
  pixels_bitmap_ = nullptr;
  pixels_ = nullptr;
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  if (timer_ != nullptr) CloseHandle(timer_);
  timer_ = nullptr;
  if (period_set_) timeEndPeriod(1);
  period_set_ = false;
  SetThreadExecutionState(ES_CONTINUOUS);
}

uint32_t Win32Backend::Clock() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart - origin_.QuadPart;
  const int64_t per_second = frequency_.QuadPart;
  const int64_t ms = ticks / per_second * 1000 + ticks % per_second * 1000 / per_second;
  return static_cast<uint32_t>(ms);
}

void Win32Backend::Sleep(uint32_t ms) {
  // Sleeps until the clock reads `ms` more than it did at the call, measured on the clock's
  // own millisecond grid. A frame's pacing sleep then ends when the frame is 50 ms old by
  // the clock, and the event pump's own time after it, which lies within the same
  // millisecond, is not added to the next frame.
  const int64_t per_second = frequency_.QuadPart;
  const int64_t whole_ms = static_cast<int64_t>(Clock()) + ms;
  const int64_t target = origin_.QuadPart + whole_ms / 1000 * per_second +
                         whole_ms % 1000 * per_second / 1000 + (per_second % 1000 != 0 ? 1 : 0);
  for (;;) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t left = target - now.QuadPart;
    if (left <= 0) return;
    // In units of 100 ns, negative: relative to now.
    const int64_t hundreds =
        left / per_second * 10'000'000 + left % per_second * 10'000'000 / per_second;
    LARGE_INTEGER due;
    due.QuadPart = -std::max<int64_t>(1, hundreds);
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer_, INFINITE);
    } else {
      ::Sleep(static_cast<DWORD>(std::max<int64_t>(1, hundreds / 10'000)));
    }
  }
}

void Win32Backend::Show(const Core& core) {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  presenter_.Show(core);
}

Delivery Win32Backend::DeliverEvents(Keyboard& keys) {
  delivered_ = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // No TranslateMessage: the game reads keys, never characters.
    DispatchMessageW(&message);
    delivered_ = true;
  }
  PollPads();
  // What the messages brought, and what came while a frame was shown (a focus lost).
  if (input_.Deliver(keys)) delivered_ = true;
  Delivery delivered;
  delivered.close = close_requested_;
  close_requested_ = false;
  return delivered;
}

void Win32Backend::PollPads() {
  const XInputGetStateFn get_state = XInputGetStateFunction();
  if (get_state == nullptr) return;
  // Without the focus a pad presses nothing, as a key does not.
  if (!focused_) return;
  const uint32_t now = Clock();
  const bool probe = probe_pads_ || now - pads_probed_ >= kPadProbeMs;
  if (probe) {
    pads_probed_ = now;
    probe_pads_ = false;
  }
  for (int slot = 0; slot < XInputPads::kSlots; ++slot) {
    if (!pads_.connected(slot) && !probe) continue;
    XINPUT_STATE state{};
    if (get_state(static_cast<DWORD>(slot), &state) == ERROR_SUCCESS) {
      pads_.Read(slot, PadReading{state.Gamepad.wButtons, state.Gamepad.sThumbLX});
    } else {
      pads_.Read(slot, std::nullopt);  // unplugged: what it held is let go
    }
  }
  pads_.Forward(input_);
}

LRESULT CALLBACK Win32Backend::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT Win32Backend::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The core ends the program at its next pump, as the close button of every window does.
      close_requested_ = true;
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      probe_pads_ = true;
      return 0;
    case WM_KILLFOCUS:
      // Key-ups that happen elsewhere never reach us: let go of everything.
      FocusLost();
      return 0;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) FocusLost();
      break;
    case WM_ENTERSIZEMOVE:
      // While the player drags the window by its title bar, Windows runs a loop of its own
      // and no pass of the game can run: a game under way pauses, as when the window loses
      // the focus, rather than stand still with its clock running.
      FocusLost();
      focused_ = true;  // the window keeps the keyboard focus meanwhile
      break;
    case WM_DEVICECHANGE:
      probe_pads_ = true;  // perhaps a gamepad came
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (OnKey(message, wparam, lparam)) return 0;
      break;
    case WM_SYSCOMMAND:
      // Alt or F10 alone would open the window menu and stop the game until it closes.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_SETCURSOR:
      // No mouse pointer over a full-screen playfield.
      if (fullscreen_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      // Windows asks for what was covered or is new: the picture already drawn, or all of it
      // drawn again when the window's size has changed.
      PAINTSTRUCT paint;
      RECT client{};
      GetClientRect(window_, &client);
      const bool current =
          presenter_.current() && client.right == pixels_w_ && client.bottom == pixels_h_;
      if (HDC dc = BeginPaint(window_, &paint)) {
        if (current) BitBlt(dc, 0, 0, pixels_w_, pixels_h_, memory_dc_, 0, 0, SRCCOPY);
        EndPaint(window_, &paint);
      }
      if (!current) presenter_.Redraw();
      return 0;
    }
    case WM_DPICHANGED:
      // The window keeps its own whole factor on a monitor of another density; the player
      // changes it with Ctrl+Plus and Ctrl+Minus.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

bool Win32Backend::OnKey(UINT message, WPARAM wparam, LPARAM lparam) {
  KeyMessage key = ReadKeyMessage(static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam));
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  // The character the layout prints on the key, without dead keys' mark (the top bit).
  key.printed = static_cast<char32_t>(MapVirtualKeyW(key.virtual_key, MAPVK_VK_TO_CHAR) & 0x7FFF);
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool repeat = (static_cast<uint64_t>(lparam) & (1ull << 30)) != 0;
  const std::optional<WindowKey> window_key = down ? WindowKeyFor(key) : std::nullopt;
  switch (TakeKey({KeyRoleFor(key), window_key.has_value(), down, repeat}, input_)) {
    case KeyAnswer::Window:
      OnWindowKey(*window_key);
      return true;
    case KeyAnswer::Mute:
      if (on_mute_) on_mute_();
      return true;
    case KeyAnswer::Taken:
      return true;
    case KeyAnswer::NotOurs:
      break;
  }
  return false;  // on to Windows (Alt+F4 closes)
}

void Win32Backend::ReadHeldKeys(Keyboard& keys) {
  // Only the window the player types into reads the keyboard.
  if (GetForegroundWindow() != window_) return;
  const auto held = [](int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; };
  // Windows names both Return keys alike: either held holds Return.
  keys.SetHeld(PhysicalKey::Return, held(VK_RETURN));
  keys.SetHeld(PhysicalKey::KeypadEnter, false);
  keys.SetHeld(PhysicalKey::Left, held(VK_LEFT));
  keys.SetHeld(PhysicalKey::Right, held(VK_RIGHT));
  keys.SetHeld(PhysicalKey::Space, held(VK_SPACE));
}

void Win32Backend::FocusLost() {
  // Key-ups that happen elsewhere never reach us: let go of everything, and a game the
  // player has turned away from pauses.
  focused_ = false;
  input_.LoseFocus();
  pads_.ForgetHeld();
}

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
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return FromRect(info.rcWork);
}

ScreenRect Win32Backend::MonitorArea() const {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return FromRect(info.rcMonitor);
}

FrameInsets Win32Backend::Frame() const {
  RECT r{0, 0, 0, 0};
  bool done = false;
  if (auto adjust = Lookup<AdjustForDpiFn>(User32(), "AdjustWindowRectExForDpi")) {
    done = adjust(&r, kStyle, FALSE, 0, Dpi()) != 0;
  }
  if (!done) AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  return FrameInsets{-r.top, -r.left, r.bottom, r.right};
}

int Win32Backend::LargestFactor() const {
  const FrameInsets frame = Frame();
  const ScreenRect area = WorkArea();
  return LargestWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
}

void Win32Backend::OnWindowKey(WindowKey key) {
  const WindowChoice now{factor_, fullscreen_};
  const std::optional<WindowChoice> next =
      AfterWindowKey(key, now, [this] { return LargestFactor(); });
  if (!next) return;
  if (next->fullscreen != now.fullscreen) {
    SetFullScreen(next->fullscreen);
  } else {
    Resize(next->scale);
  }
  if (on_change_) on_change_(WindowChoice{factor_, fullscreen_});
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
  SetWindowPos(window_, nullptr, place.x - frame.left, place.y - frame.top,
               place.w + frame.left + frame.right, place.h + frame.top + frame.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Backend::SetFullScreen(bool on) {
  if (on == fullscreen_) return;
  if (on) {
    // A borderless window over the whole monitor: the playfield at the largest whole factor
    // that fits, centred, black around it.
    GetWindowRect(window_, &windowed_);
    const ScreenRect monitor = MonitorArea();
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(kFullScreenStyle | WS_VISIBLE));
    SetWindowPos(window_, HWND_TOP, monitor.x, monitor.y, monitor.w, monitor.h,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
  } else {
    // Back to the window, where it was, at its factor.
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(kStyle | WS_VISIBLE));
    const FrameInsets frame = Frame();
    const int size = kPlayfieldSize * factor_;
    SetWindowPos(window_, nullptr, windowed_.left, windowed_.top, size + frame.left + frame.right,
                 size + frame.top + frame.bottom, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  fullscreen_ = on;
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Backend::PresentEarly(const Core& core) {
  presenter_.PresentEarly(core);
}

void Win32Backend::Present(const Core& core) {
  presenter_.Present(core);
}

void Win32Backend::ShowOverlay(const Core& core) {
  presenter_.ShowOverlay(core);
}

int Win32Backend::Factor() const {
  RECT client{};
  GetClientRect(window_, &client);
  return PlayfieldViewport(client.right, client.bottom).factor;
}

bool Win32Backend::FitPixels(int width, int height) {
  if (pixels_ != nullptr && width == pixels_w_ && height == pixels_h_) return false;
  if (old_bitmap_ != nullptr) SelectObject(memory_dc_, old_bitmap_);
  old_bitmap_ = nullptr;
  if (pixels_bitmap_ != nullptr) DeleteObject(pixels_bitmap_);
  pixels_bitmap_ = nullptr;
  pixels_ = nullptr;
  // 32-bit pixels, 0x00RRGGBB as the frame's, rows from the top (a negative height).
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels_bitmap_ = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
  if (pixels_bitmap_ == nullptr) {
    pixels_ = nullptr;
    pixels_w_ = pixels_h_ = 0;
    return true;
  }
  old_bitmap_ = SelectObject(memory_dc_, pixels_bitmap_);
  pixels_w_ = width;
  pixels_h_ = height;
  return true;
}

std::optional<WindowPixels> Win32Backend::Pixels(bool& fresh) {
  // A minimised window has no client area: it is drawn whole when it comes back.
  if (IsIconic(window_)) return std::nullopt;
  RECT client{};
  GetClientRect(window_, &client);
  const int width = std::max<int>(1, client.right);
  const int height = std::max<int>(1, client.bottom);
  fresh = FitPixels(width, height);
  if (pixels_ == nullptr) return std::nullopt;  // no memory for the pixels: tried again later
  return WindowPixels{pixels_, width, height, static_cast<size_t>(width) * sizeof(Rgb)};
}

bool Win32Backend::Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
                        Sent) {
  if (rows.empty()) return true;
  GdiFlush();  // the pixels written before GDI reads them
  bool sent = false;
  if (HDC dc = GetDC(window_)) {
    sent = whole ? BitBlt(dc, 0, 0, pixels.width, pixels.height, memory_dc_, 0, 0, SRCCOPY) != 0
                 : BitBlt(dc, at.x, at.y + rows.first * at.factor, at.size(),
                          (rows.last - rows.first) * at.factor, memory_dc_, at.x,
                          at.y + rows.first * at.factor, SRCCOPY) != 0;
    ReleaseDC(window_, dc);
  }
  if (!sent) return false;
  ShowNow();
  return true;
}

void Win32Backend::ShowNow() {
  GdiFlush();
  // Wine puts a window's drawing on the screen only when its thread next finds no message
  // waiting, which for a frame shown early would be after the pacing sleep. Looking for a
  // message that is never sent takes no message from the queue, and any message sent to the
  // window meanwhile (a focus change) only queues its input for the next delivery.
  MSG message;
  PeekMessageW(&message, nullptr, kNeverSent, kNeverSent, PM_NOREMOVE);
}

bool Win32Backend::PadsConnected() const {
  for (int slot = 0; slot < XInputPads::kSlots; ++slot) {
    if (pads_.connected(slot)) return true;
  }
  return false;
}

void Win32Backend::WaitForMessage(uint32_t ms) {
  // A gamepad is read, not heard: while one is plugged in the wait ends every few frames to
  // read it (its Start goes on with a paused game).
  constexpr uint32_t kPadPollMs = 50;
  if (PadsConnected()) ms = std::min(ms, kPadPollMs);
  MsgWaitForMultipleObjectsEx(0, nullptr, ms == kNoTimeout ? INFINITE : ms, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

Delivery Win32Backend::WaitEvents(Keyboard& keys, uint32_t ms) {
  if (ms > 0) WaitForMessage(ms);
  return DeliverEvents(keys);
}

void Win32Backend::PaceWait(const Core& core, uint32_t ms) {
  presenter_.PaceWait(core, *this, ms, !delivered_ && !PadsConnected(),
                      [this](uint32_t wait) { WaitForMessage(wait); });
}

std::string Win32Backend::TakeScreenshot(const Core&) {
  return presenter_.Screenshot({PicturesFolder(), "no pictures folder", '\\'}, Factor(),
                               [](bool warning, const std::string& line) {
                                 TellPlayer(warning ? Stream::Warning : Stream::Note, line + "\n");
                               });
}

}  // namespace vorlimba::win32
