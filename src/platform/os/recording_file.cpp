#include "platform/os/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/text.h"

namespace vorlimba {

namespace {

// A recording made on Windows replays anywhere: its lines end with LF.
constexpr int kCreateFlags = kCloseOnExec | kOpenBinary;

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::Create(const std::string& path,
                                                     std::string_view opening, std::string& error) {
  // A full disk, a file size limit or a reader that went away must fail a write, not end the
  // game: the game goes on without its recording.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::unique_ptr<RecordingFile> file;
  bool created = false;
  if (path == "-") {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    _setmode(STDOUT_FILENO, _O_BINARY);
#endif
    file.reset(new RecordingFile(STDOUT_FILENO, "standard output"));
  } else {
    // Told apart from an existing file, one made here is removed again if it cannot be used.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kCreateFlags, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kCreateFlags, 0666);
    if (fd < 0) {
      error = "cannot create the recording " + Quote(path) + ": " + std::strerror(errno);
      return nullptr;
    }
    file.reset(new RecordingFile(fd, "the recording " + Quote(path)));
  }
  if (!file->Write(opening, error)) {
    if (created) ::unlink(path.c_str());
    return nullptr;
  }
  return file;
}

RecordingFile::RecordingFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  // A file opened to append (a shell's >>) is written at its end, wherever its offset says.
#ifdef _WIN32
  // (Windows' C library appends at the end by itself.)
  const off_t start = ::lseek(fd_, 0, SEEK_CUR);
#else
  struct stat st {};
  const int flags = ::fcntl(fd_, F_GETFL);
  const off_t start = flags >= 0 && (flags & O_APPEND) != 0 && ::fstat(fd_, &st) == 0
                          ? st.st_size
                          : ::lseek(fd_, 0, SEEK_CUR);  // fails, harmlessly, on a pipe
#endif
  if (start > 0) start_ = static_cast<uint64_t>(start);
}

RecordingFile::~RecordingFile() {
  if (fd_ != STDOUT_FILENO) ::close(fd_);
}

bool RecordingFile::Write(std::string_view text, std::string& error) {
  const int reason = WriteAll(fd_, text);
  if (reason == 0) {
    whole_ += text.size();
    return true;
  }
  error = "cannot write " + name_ + ": " + std::strerror(reason);
  // Whatever part of the lines got in is cut off again, so that the file still ends with a
  // whole line. Should that fail, the replay will report the cut line; the player hears of it
  // now.
  struct stat st {};
  const auto end = static_cast<off_t>(start_ + whole_);
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > end &&
      ::ftruncate(fd_, end) != 0) {
    error += ", and its last line stays cut short (it cannot be cut off: " +
             std::string(std::strerror(errno)) + ")";
  }
  return false;
}

std::string RecordingOpening(std::string_view version, std::time_t when) {
  char date[64] = "an unknown date";
  std::tm local{};
  if (localtime_r(&when, &local) != nullptr) {
#ifdef _WIN32
    // Windows' %z is the time zone's name; the offset from UTC is written as everywhere else.
    const long long offset = static_cast<long long>(_mkgmtime(&local) - when) / 60;
    const long long size = offset < 0 ? -offset : offset;
    const size_t n = std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S ", &local);
    std::snprintf(date + n, sizeof date - n, "%c%02lld%02lld", offset < 0 ? '-' : '+', size / 60,
                  size % 60);
#else
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local);
#endif
  }
  std::string text = "# A game of Vorlimba, recorded by vorlimba ";
  text += version;
  text += " on ";
  text += date;
  text +=
      ".\n"
      "# Replay it with: vorlimba --replay FILE, or vorlimba-sim --script FILE\n"
      "0 recording\n";
  return text;
}

}  // namespace vorlimba
