#include "platform/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace vorlimba {

namespace {

// How the key script spells a key.
std::string_view KeyName(Key key) {
  switch (key) {
    case Key::Return:
      return "Return";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    case Key::Space:
      return "Space";
  }
  return "Return";
}

// A path as an error line may show it: in single quotes, every byte outside printable ASCII
// written as \xNN.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out + "'";
}

}  // namespace

// --- The file ----------------------------------------------------------------------------------

std::unique_ptr<RecordingFile> RecordingFile::Create(const std::string& path,
                                                     std::string_view opening, std::string& error) {
  // A full disk, a file size limit or a reader that went away must fail a write, not end the
  // game: the game goes on without its recording.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<RecordingFile> file;
  bool created = false;
  if (path == "-") {
    std::signal(SIGPIPE, SIG_IGN);
    file.reset(new RecordingFile(STDOUT_FILENO, "standard output"));
  } else {
    // Told apart from an existing file, one made here is removed again if it cannot be used.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = "cannot create the recording " + Quoted(path) + ": " + std::strerror(errno);
      return nullptr;
    }
    file.reset(new RecordingFile(fd, "the recording " + Quoted(path)));
  }
  if (!file->Write(opening, error)) {
    if (created) ::unlink(path.c_str());
    return nullptr;
  }
  return file;
}

RecordingFile::~RecordingFile() {
  if (fd_ != STDOUT_FILENO) ::close(fd_);
}

bool RecordingFile::Write(std::string_view text, std::string& error) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int reason = n < 0 ? errno : ENOSPC;
      // Whatever part of the lines got in is cut off again, so that the file still ends with a
      // whole line.
      struct stat st {};
      if (done > 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
          ::ftruncate(fd_, static_cast<off_t>(whole_)) != 0) {
        // Then the file keeps its cut line, which a replay reports; nothing more can be done.
      }
      error = "cannot write " + name_ + ": " + std::strerror(reason);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  whole_ += text.size();
  return true;
}

std::string RecordingOpening(std::string_view version, std::time_t when) {
  char date[64] = "an unknown date";
  std::tm local{};
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local);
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

// --- The recorder --------------------------------------------------------------------------

void Recorder::BeginPump(uint64_t iteration) {
  iteration_ = iteration;
  pending_.clear();
}

void Recorder::Line(std::string_view what) {
  if (!recording_) return;
  pending_ += std::to_string(iteration_);
  pending_ += ' ';
  pending_ += what;
  pending_ += '\n';
}

void Recorder::KeyChanged(Key key, bool down) {
  std::string what(KeyName(key));
  what += down ? " down" : " up";
  Line(what);
}

void Recorder::Ticked() {
  Line("tick");
}

void Recorder::Closed() {
  Line("close");
}

void Recorder::EndPump() {
  if (!recording_ || pending_.empty()) return;
  std::string error;
  if (!sink_.Write(pending_, error)) {
    recording_ = false;
    std::fprintf(stderr, "vorlimba: warning: %s; the recording stops here, the game goes on\n",
                 error.c_str());
  }
  pending_.clear();
}

}  // namespace vorlimba
