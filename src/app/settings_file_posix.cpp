// The settings file on a POSIX system: under $XDG_CONFIG_HOME (or ~/.config), read with
// open(2) and replaced through mkstemp(3) and rename(2).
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

// Removes what saves killed half-way left in `dir`: new files named `prefix` and six more
// characters that no save holds. A save holds its new file locked until it has been renamed,
// and the lock goes with the process that held it.
void RemoveLeftovers(const std::string& dir, const std::string& prefix) {
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) leftovers.emplace_back(name);
  }
  closedir(listing);
  for (const std::string& name : leftovers) {
    const std::string path = dir + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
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

std::string ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write) {
  // A settings file that is a link (kept with the user's other dotfiles) stays one: the file
  // it points to is the one replaced.
  std::string target = path;
  struct stat link_info {};
  if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    } else {
      return "it is a link that leads nowhere (" + ErrnoText(errno) + ")";
    }
  }

  int error = 0;
  if (!MakeParents(target, error)) return ErrnoText(error);
  const std::string text = update(ReadSettingsFile(target).text);

  const size_t slash = target.rfind('/');
  const std::string dir = target.substr(0, slash + 1);
  const std::string prefix = "." + target.substr(slash + 1) + ".";
  RemoveLeftovers(dir, prefix);
  std::string temporary = dir + prefix + "XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return ErrnoText(errno);
  // Held until the new file has its name, so that no other save takes it for a leftover.
  flock(fd, LOCK_EX | LOCK_NB);

  error = WriteAll(fd, text, write);
  // On the disk before it takes the old file's place, so a crash leaves one or the other.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return ErrnoText(error);
  return {};
}

std::string SettingsPathFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return SettingsPath(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace vorlimba::app
