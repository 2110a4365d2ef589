#include <windows.h>
// After windows.h, which they need.
#include <mmsystem.h>

#include <algorithm>

#include "platform/core.h"
#include "platform/win32/console.h"
#include "platform/win32/system.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_backend.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vorlimba::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Vorlimba";
// The program's icon in its resources (see main_win32.rc).
constexpr WORD kIconResource = 1;

using SetDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);

void BecomeDpiAware() {
  // Each monitor's own DPI, and the window's pixels are the screen's: the playfield is scaled
  // by whole factors here, never stretched by the system. (The program's manifest says the
  // same; this covers a system that does not read it.)
  if (auto set = Lookup<SetDpiAwarenessContextFn>(User32(), "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
  }
}

}  // namespace

std::string LastErrorText() {
  return SystemErrorText(GetLastError());
}

Win32Backend::Win32Backend()
    : troubles_([](const std::string& line) { TellPlayer(Stream::Warning, line); }, LastErrorText) {
}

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
  // A clip is made on a thread of its own, whose message when it is done ends the window's
  // wait for messages, so that a paused game shows its note too.
  presenter_.StartClips([window = window_] { PostMessageW(window, kClipDone, 0, 0); });

  // The opening size, known only now: the desktop's scale is the DPI of the window's monitor.
  on_change_ = setup.on_change;
  on_mute_ = setup.on_mute;
  bindings_ = setup.keys;
  presenter_.set_help(HelpLines(bindings_, HelpPlace::Window));
  const int desktop = std::max(1, static_cast<int>(Dpi() / kBaseDpi));
  const ScreenRect area = WorkArea();
  const FrameInsets frame = Frame();
  const int fits = LargestFactor();
  const int roomy =
      RoomyWindowFactor(area.w, area.h, frame.left + frame.right, frame.top + frame.bottom);
  const OpeningFactor opening =
      ChooseOpeningFactor(setup.scale, setup.saved_scale, desktop, roomy, fits);
  if (opening.option_too_large) {
    failure.reason = "the window does not fit the screen at that scale";
    failure.largest_scale = fits;
    Close();
    return false;
  }
  factor_ = opening.factor;
  // Centred in the monitor's work area, with its frame.
  const int size = kPlayfieldSize * factor_;
  const ScreenRect place = CentredPlace(area, size, frame);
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
  // The clips asked for are written first.
  presenter_.StopClips();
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
  // millisecond, is not added to the next frame. A timer that wakes late would make that
  // frame a millisecond longer, and the game slower: the timer is asked to wake as early as
  // it has lately woken late, and the rest is waited out here.
  const int64_t per_second = frequency_.QuadPart;
  const int64_t whole_ms = static_cast<int64_t>(Clock()) + ms;
  const int64_t target = origin_.QuadPart + whole_ms / 1000 * per_second +
                         whole_ms % 1000 * per_second / 1000 + (per_second % 1000 != 0 ? 1 : 0);
  auto microseconds = [per_second](int64_t ticks) {
    return ticks / per_second * 1'000'000 + ticks % per_second * 1'000'000 / per_second;
  };
  for (;;) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t left = target - now.QuadPart;
    if (left <= 0) return;
    // The clock reads the same all through its millisecond, so a wake in the first half of
    // the one the sleep ends in is still on time: the timer is asked to wake only as much
    // sooner as its lateness goes past that half.
    constexpr int64_t kGraceUs = 500;
    const int64_t wait_us = microseconds(left) - std::max<int64_t>(0, wake_margin_.us() - kGraceUs);
    if (wait_us <= 0) {
      // Within the margin: the rest is a fraction of a millisecond, given to any other
      // thread that wants to run.
      SwitchToThread();
      continue;
    }
    LARGE_INTEGER due;
    due.QuadPart = -wait_us * 10;  // in units of 100 ns, negative: relative to now
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer_, INFINITE);
    } else {
      ::Sleep(static_cast<DWORD>(std::max<int64_t>(1, wait_us / 1000)));
    }
    LARGE_INTEGER woke;
    QueryPerformanceCounter(&woke);
    wake_margin_.Woke(microseconds(woke.QuadPart - now.QuadPart) - wait_us);
  }
}

void Win32Backend::Show(const Core& core) {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  presenter_.Show(core);
}

}  // namespace vorlimba::win32
