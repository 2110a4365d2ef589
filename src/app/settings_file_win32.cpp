// The settings file on Windows: %APPDATA%\Vorlimba\settings.ini (the roaming application data
// folder), read whole and replaced through a new file that takes the old one's place with
// ReplaceFile, which keeps the old one's attributes and access rights (MoveFileEx when there
// is no old one).
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/settings.h"
#include "app/settings_file.h"
#include "platform/win32/wide.h"

namespace vorlimba::app {

using win32::Narrow;
using win32::SystemErrorText;
using win32::Wide;

namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Makes every missing folder above `path`.
DWORD MakeParents(const std::wstring& path) {
  for (size_t at = 0; at < path.size(); ++at) {
    if (!IsSeparator(path[at]) || at == 0 || path[at - 1] == L':') continue;
    const std::wstring dir = path.substr(0, at);
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return GetLastError();
    }
  }
  return ERROR_SUCCESS;
}

// A file time as a count of 100 ns.
uint64_t Ticks(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Removes what saves killed half-way left in `dir` beside `file_name`: new files with the
// game's mark in their name, and only plain files such a save could have left. A save under
// way has written its new file within the last moment (it keeps it open while it writes, and
// an open file cannot be deleted), so a file written in the last minute is left alone.
void RemoveLeftovers(const std::wstring& dir, const std::string& file_name) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((dir + L"." + Wide(file_name) + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const uint64_t now = Ticks(now_time);
  constexpr uint64_t kMinute = 60ull * 10'000'000;
  constexpr DWORD kNotOurs =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    const uint64_t written = Ticks(found.ftLastWriteTime);
    if ((found.dwFileAttributes & kNotOurs) == 0 && written + kMinute < now &&
        IsTemporaryName(Narrow(found.cFileName), file_name)) {
      DeleteFileW((dir + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

FileText ReadFileStart(const std::string& path, size_t limit) {
  FileText file;
  const int fd = _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    if (errno == ENOENT) {
      file.missing = true;
    } else {
      file.failure = "cannot open it: " + ErrnoText(errno);
    }
    return file;
  }
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0) {
    file.failure = "cannot read it: " + ErrnoText(errno);
  } else if ((info.st_mode & _S_IFMT) != _S_IFREG) {
    file.failure = "it is not a regular file";
  } else {
    file.read_only = (info.st_mode & _S_IWRITE) == 0;
    ReadUpTo(
        limit,
        [fd](char* to, size_t room) -> long { return _read(fd, to, static_cast<unsigned>(room)); },
        file);
  }
  _close(fd);
  return file;
}

Replacement ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write) {
  Replacement result;
  const std::wstring target = Wide(path);
  if (const DWORD error = MakeParents(target); error != ERROR_SUCCESS) {
    result.failure = SystemErrorText(error);
    return result;
  }
  const FileText now = ReadSettingsFile(path);
  std::string text;
  result.failure = NewSettingsText(now, update, text);
  if (!result.failure.empty()) return result;

  size_t slash = target.size();
  while (slash > 0 && !IsSeparator(target[slash - 1])) {
    --slash;
  }
  const std::wstring dir = target.substr(0, slash);
  const std::string name = Narrow(target.substr(slash));
  RemoveLeftovers(dir, name);
  std::wstring temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = dir + Wide(TemporaryName(name, RandomForName()));
    fd =
        _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) {
      result.failure = ErrnoText(errno);
      return result;
    }
  }
  if (fd < 0) {
    result.failure = ErrnoText(EEXIST);
    return result;
  }

  int error = WriteAll(fd, text, write);
  // On the disk before it takes the old file's place, so a crash leaves one or the other.
  if (error == 0 && _commit(fd) != 0) error = errno;
  if (_close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    result.failure = ErrnoText(error);
    return result;
  }
  const bool replaced = now.missing
                            ? MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
                            : ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!replaced) {
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    result.failure = SystemErrorText(code);
  }
  return result;
}

std::string SettingsPathFromEnvironment() {
  // The roaming application data folder, where Windows keeps what follows a user around.
  std::wstring folder;
  wchar_t* known = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = known;
  } else if (const wchar_t* app_data = _wgetenv(L"APPDATA"); app_data != nullptr) {
    folder = app_data;
  }
  CoTaskMemFree(known);
  if (folder.empty()) return {};
  while (!folder.empty() && IsSeparator(folder.back())) {
    folder.pop_back();
  }
  return Narrow(folder + L"\\Vorlimba\\settings.ini");
}

}  // namespace vorlimba::app
