// What the Windows window's files share of Windows: the window's style, the base DPI, the
// functions of newer Windows versions looked up at run time (so that the program starts on
// any Windows 10, and under Wine), and the text of the last failure.
#pragma once

#include <windows.h>

#include <string>

namespace vorlimba::win32 {

// The window's style: a caption with the system menu and minimise; not resizable (no border
// to drag, no maximise button).
inline constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr UINT kBaseDpi = 96;
// The message the clips' thread posts to the window when a clip is done.
inline constexpr UINT kClipDone = WM_APP + 0x2A2;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

inline HMODULE User32() {
  return GetModuleHandleW(L"user32.dll");
}

// Windows' reason for the last failure of this thread, in one line.
std::string LastErrorText();

}  // namespace vorlimba::win32
