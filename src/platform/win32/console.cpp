#include "platform/win32/console.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace vorlimba::win32 {

namespace {

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the program that started this one, attached once.
bool ParentConsole() {
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  return attached;
}

bool WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

void TellPlayer(Stream stream, std::string_view text) {
  const bool output = stream == Stream::Output || stream == Stream::Note;
  const DWORD which = output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  // Redirected to a file or a pipe: the bytes go there as they are.
  if (HANDLE handle = GetStdHandle(which); Usable(handle) && WriteAll(handle, text)) return;
  if (ParentConsole()) {
    // A console shows UTF-16 text whatever its code page.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      std::wstring wide = Wide(text);
      DWORD written = 0;
      const BOOL done =
          WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      CloseHandle(console);
      if (done) return;
    }
  }
  if (stream == Stream::Warning || stream == Stream::Note) return;
  std::wstring wide = Wide(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) {
    wide.pop_back();
  }
  const UINT icon = stream == Stream::Error ? UINT{MB_ICONERROR} : UINT{MB_ICONINFORMATION};
  MessageBoxW(nullptr, wide.c_str(), L"Vorlimba", MB_OK | icon);
}

}  // namespace vorlimba::win32
