#include "sim/lines_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/text.h"

namespace vorlimba::sim {

std::atomic<unsigned> output_progress{0};

LinesFile::~LinesFile() {
  if (fd_ >= 0 && !is_stdout_) ::close(fd_);
}

bool LinesFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  is_stdout_ = path == "-";
  fd_ = is_stdout_
            ? STDOUT_FILENO
            : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kCloseOnExec | kOpenBinary, 0666);
  if (fd_ < 0) return Fail(error, errno);
  // Only a regular file can be cut back to its last whole line; standard output may be one,
  // already holding what came before.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    whole_end_ = is_stdout_ ? static_cast<long long>(::lseek(fd_, 0, SEEK_CUR)) : 0;
#ifndef _WIN32
    // Appended to (>>), each write goes to the file's end, wherever that is by then.
    appending_ = is_stdout_ && (::fcntl(fd_, F_GETFL) & O_APPEND) != 0;
#endif
  }
  buffer_.resize(drain_ + 65536);
  used_ = 0;
  return true;
}

char* LinesFile::Room(size_t bound, std::string& error) {
  if (buffer_.size() - used_ < bound) {
    // Only a line longer than the buffer's slack comes here.
    if (!Drain(error)) return nullptr;
    if (buffer_.size() < bound) buffer_.resize(bound);
  }
  return buffer_.data() + used_;
}

bool LinesFile::Put(const char* end, std::string& error) {
  used_ = static_cast<size_t>(end - buffer_.data());
  return used_ < drain_ || Drain(error);
}

bool LinesFile::Append(std::string_view lines, std::string& error) {
  char* room = Room(lines.size(), error);
  if (room == nullptr) return false;
  std::memcpy(room, lines.data(), lines.size());
  return Put(room + lines.size(), error);
}

// The buffer holds whole lines only, so the file ends with a whole line after each drain.
bool LinesFile::Drain(std::string& error) {
  if (appending_) {
    struct stat info {};
    whole_end_ = ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
  }
  size_t written = 0;
  while (written < used_) {
    const ssize_t n = ::write(fd_, buffer_.data() + written, WriteCount(used_ - written));
    if (n > 0) {
      written += static_cast<size_t>(n);
      output_progress.fetch_add(1, std::memory_order_relaxed);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      const int reason = n < 0 ? errno : ENOSPC;  // a write that takes nothing: no room
      CutToWholeLines(written);
      used_ = 0;
      return Fail(error, reason);
    }
  }
  if (whole_end_ >= 0) whole_end_ += static_cast<long long>(used_);
  used_ = 0;
  return true;
}

void LinesFile::CutToWholeLines(size_t written) {
  if (whole_end_ < 0) return;
  const std::string_view taken(buffer_.data(), written);
  const size_t newline = taken.rfind('\n');
  const size_t whole = newline == std::string_view::npos ? 0 : newline + 1;
  // Cutting a file only makes it smaller, which no full disk or size limit refuses.
  if (whole < written) {
    [[maybe_unused]] const int cut =
        ::ftruncate(fd_, static_cast<off_t>(whole_end_) + static_cast<off_t>(whole));
  }
}

bool LinesFile::Close(std::string& error) {
  if (fd_ < 0) return true;
  bool ok = failed_ || Drain(error);
  if (!is_stdout_ && ::close(fd_) != 0 && ok && !failed_) ok = Fail(error, errno);
  fd_ = -1;
  return ok && !failed_;
}

bool LinesFile::Fail(std::string& error, int reason) {
  failed_ = true;
  error = "cannot write " + what_ + " " +
          (is_stdout_ ? std::string("to standard output") : Quote(path_)) + ": " +
          std::strerror(reason);
  return false;
}

}  // namespace vorlimba::sim
