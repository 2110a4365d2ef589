// The settings file on Windows: %APPDATA%\Vorlimba\settings.ini (the roaming application data
// folder), read whole and replaced through a new file that MoveFileEx renames over the old one.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cerrno>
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

// Removes what saves killed half-way left beside the file: `prefix` and more. A save keeps
// its new file open until it has its name, and an open file cannot be deleted.
void RemoveLeftovers(const std::wstring& dir, const std::wstring& prefix) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((dir + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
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
    ReadUpTo(
        limit,
        [fd](char* to, size_t room) -> long { return _read(fd, to, static_cast<unsigned>(room)); },
        file);
  }
  _close(fd);
  return file;
}

std::string ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write) {
  const std::wstring target = Wide(path);
  if (const DWORD error = MakeParents(target); error != ERROR_SUCCESS) {
    return SystemErrorText(error);
  }
  const std::string text = update(ReadSettingsFile(path).text);

  size_t slash = target.size();
  while (slash > 0 && !IsSeparator(target[slash - 1])) {
    --slash;
  }
  const std::wstring dir = target.substr(0, slash);
  const std::wstring prefix = L"." + target.substr(slash) + L".";
  RemoveLeftovers(dir, prefix);
  // A new name no other save uses: this process's number and a count.
  std::wstring temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary =
        dir + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    fd =
        _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) return ErrnoText(errno);
  }
  if (fd < 0) return ErrnoText(EEXIST);

  int error = WriteAll(fd, text, write);
  // On the disk before it takes the old file's place, so a crash leaves one or the other.
  if (error == 0 && _commit(fd) != 0) error = errno;
  if (_close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    return ErrnoText(error);
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    return SystemErrorText(code);
  }
  return {};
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
