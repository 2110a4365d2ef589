#include "sim/opened_output.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace vorlimba::sim {

void OpenedOutput::Note(const std::string& path, int fd) {
  path_ = path;
  struct stat info {};
  regular_ = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

void OpenedOutput::RemoveIfOurs() const {
  if (!regular_) return;
#ifdef _WIN32
  // No links or FIFOs to speak of, and no file numbers: the name must still be a regular file.
  std::error_code ec;
  if (std::filesystem::symlink_status(path_, ec).type() == std::filesystem::file_type::regular) {
    std::filesystem::remove(path_, ec);
  }
#else
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device_ &&
      info.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
#endif
}

}  // namespace vorlimba::sim
