// The settings file on a POSIX system: under $XDG_CONFIG_HOME (or ~/.config), read with
// open(2) and replaced through a new file and rename(2).
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "app/settings_file.h"
#include "platform/os/text.h"

namespace vorlimba::app {

namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// Makes every missing directory above `path`, private to the user as the XDG rules ask.
bool MakeParents(const std::string& path, int& error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  return true;
}

// Removes what saves killed half-way left in `dir` beside `file_name`: new files with the
// game's mark in their name that no save holds, and only files such a save could have left (a
// regular file of this user's with no other name). A save holds its new file locked until it
// has been renamed, and the lock goes with the process that held it.
void RemoveLeftovers(const std::string& dir, const std::string& file_name) {
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(listing)) {
    if (IsTemporaryName(entry->d_name, file_name)) leftovers.emplace_back(entry->d_name);
  }
  closedir(listing);
  for (const std::string& name : leftovers) {
    const std::string path = dir + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        info.st_nlink == 1 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlink(path.c_str());
    }
    close(fd);
  }
}

}  // namespace

FileText ReadFileStart(const std::string& path, size_t limit) {
  FileText file;
  // Not blocking: a FIFO put where the file should be must not hang the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      file.missing = true;
    } else {
      file.failure = "cannot open it: " + ErrnoText(errno);
    }
    return file;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    file.failure = "cannot read it: " + ErrnoText(errno);
  } else if (!S_ISREG(info.st_mode)) {
    file.failure = "it is not a regular file";
  } else {
    file.permissions = info.st_mode & 0777;
    file.read_only = (info.st_mode & S_IWUSR) == 0;
    ReadUpTo(
        limit,
        [fd](char* to, size_t room) -> long {
          ssize_t got = 0;
          do {
            got = read(fd, to, room);
          } while (got < 0 && errno == EINTR);
          return got;
        },
        file);
  }
  close(fd);
  return file;
}

Replacement ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write) {
  Replacement result;
  // A settings file that is a link (kept with the user's other dotfiles) stays one: the file
  // it points to is the one replaced, when it is a regular file (read below).
  std::string target = path;
  struct stat link_info {};
  if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    } else {
      result.failure = "it is a link that leads nowhere (" + ErrnoText(errno) + ")";
      return result;
    }
  }

  int error = 0;
  if (!MakeParents(target, error)) {
    result.failure = ErrnoText(error);
    return result;
  }
  const FileText now = ReadSettingsFile(target);
  std::string text;
  result.failure = NewSettingsText(now, update, text);
  if (!result.failure.empty()) return result;

  const size_t slash = target.rfind('/');
  const std::string dir = target.substr(0, slash + 1);
  const std::string name = target.substr(slash + 1);
  RemoveLeftovers(dir, name);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = dir + TemporaryName(name, RandomForName());
    // A new settings file gets the permissions the user's mask gives new files; one that
    // replaces another is private until it has that one's (below).
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
              now.missing ? 0666 : 0600);
    if (fd < 0 && errno != EEXIST) {
      result.failure = ErrnoText(errno);
      return result;
    }
  }
  if (fd < 0) {
    result.failure = ErrnoText(EEXIST);
    return result;
  }
  // Held until the new file has its name, so that no other save takes it for a leftover.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result.warning = "cannot lock the settings' new file " + Quote(temporary, kQuoteAll) + " (" +
                     ErrnoText(errno) +
                     "): another Vorlimba saving at the same time could "
                     "remove it";
  }

  if (!now.missing && fchmod(fd, now.permissions) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, text, write);
  // On the disk before it takes the old file's place, so a crash leaves one or the other.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    result.failure = ErrnoText(error);
    result.warning.clear();
  }
  return result;
}

std::string SettingsPathFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return SettingsPath(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace vorlimba::app
