#include "platform/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/file.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "platform/os/files.h"
#include "platform/os/text.h"

namespace vorlimba {

namespace fs = std::filesystem;

std::string ScreenshotNote(std::string_view pictures, std::string_view path) {
  constexpr std::string_view kSeparators = "/\\";
  // "/home/ann/Pictures/" is the folder "/home/ann/Pictures"; "/" stays itself.
  while (pictures.size() > 1 && kSeparators.find(pictures.back()) != std::string_view::npos)
    pictures.remove_suffix(1);
  const bool inside = !pictures.empty() && path.size() > pictures.size() + 1 &&
                      path.substr(0, pictures.size()) == pictures &&
                      (kSeparators.find(path[pictures.size()]) != std::string_view::npos ||
                       kSeparators.find(pictures.back()) != std::string_view::npos);
  if (!inside) return std::string(path);
  const size_t parent = pictures.find_last_of(kSeparators);
  return std::string(path.substr(parent == std::string_view::npos ? 0 : parent + 1));
}

std::string ScreenshotName(const std::tm& when, int n, std::string_view extension) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  std::string name = std::string("vorlimba-") + stamp;
  if (n > 1) name.append("-").append(std::to_string(n));
  return name.append(".").append(extension);
}

Image ScaledPicture(const Image& frame, int factor) {
  factor = std::max(1, factor);
  Image out(frame.width * factor, frame.height * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x)
      out.At(x, y) = frame.At(x / factor, y / factor);
  }
  return out;
}

namespace {

constexpr std::string_view kPartPrefix = ".vorlimba-";
constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kPartTagSize = 8;

// The temporary file's name: .vorlimba-XXXXXXXX.png.part (or .gif.part), X a hex digit.
std::string PartName(std::string_view tag, const SavedKind& kind) {
  return std::string(kPartPrefix)
      .append(tag)
      .append(".")
      .append(kind.extension)
      .append(kPartSuffix);
}

// A name that the temporary file of a screenshot or a clip has.
bool IsPartName(std::string_view name) {
  bool ours = false;
  for (const SavedKind& kind : {kScreenshotKind, kClipKind}) {
    const size_t tail = kind.extension.size() + 1 + kPartSuffix.size();
    ours =
        ours || (name.size() == kPartPrefix.size() + kPartTagSize + tail &&
                 name.substr(name.size() - tail) == PartName("", kind).substr(kPartPrefix.size()));
  }
  if (!ours || name.substr(0, kPartPrefix.size()) != kPartPrefix) return false;
  const std::string_view tag = name.substr(kPartPrefix.size(), kPartTagSize);
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A save holds a lock on its temporary file until it is done with it, so that another game
// saving at the same moment never takes it away. (Windows refuses to remove a file that is
// open in another program by itself.)
void HoldWhileSaving([[maybe_unused]] int fd) {
#ifndef _WIN32
  ::flock(fd, LOCK_EX | LOCK_NB);
#endif
}

// Takes away the temporary files of saves that were cut short (a game killed, or ended by a
// file-size limit, halfway through writing one): only regular files under the names those
// saves give, and only those that no save is writing now.
void RemoveLeftParts(const fs::path& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!IsPartName(path.filename().string())) continue;
    if (fs::symlink_status(path, error).type() != fs::file_type::regular) continue;
#ifdef _WIN32
    fs::remove(path, error);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
#endif
  }
}

// Why `dir` could not be made, in the system's words, and in plain words for a link to
// nothing (which the system calls "File exists").
std::string WhyNoFolder(const fs::path& dir, const std::error_code& error) {
  std::error_code ec;
  for (fs::path at = dir; !at.empty(); at = at.parent_path()) {
    if (fs::is_symlink(fs::symlink_status(at, ec)) && !fs::exists(at, ec)) {
      return Quote(at.string()) + " is a link to " + Quote(fs::read_symlink(at, ec).string()) +
             ", which does not exist";
    }
    if (at == at.parent_path()) break;
  }
  return error.message();
}

}  // namespace

SavedFile SaveScreenshot(const std::string& folder, std::span<const uint8_t> bytes,
                         const std::tm& when, const SavedKind& kind) {
  const std::string noun(kind.noun);
  SavedFile saved;
  std::error_code error;
  const fs::path dir(folder);
  fs::create_directories(dir, error);
  if (error) {
    saved.error = "cannot make the folder " + Quote(folder) + ": " + WhyNoFolder(dir, error);
    return saved;
  }
  RemoveLeftParts(dir);

  // The temporary file's name is the program's own and a random one, so that two games saving
  // at once do not write into each other's file.
  std::random_device random;
  int fd = -1;
  fs::path temporary;
  int reason = 0;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    char tag[kPartTagSize + 1];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    temporary = dir / PartName(tag, kind);
    fd = ::open(temporary.string().c_str(),
                O_WRONLY | O_CREAT | O_EXCL | kCloseOnExec | kOpenBinary, 0666);
    reason = errno;
    if (fd < 0 && reason != EEXIST) break;
  }
  if (fd < 0) {
    saved.error = "cannot write a " + noun + " in " + Quote(folder) + ": " + std::strerror(reason);
    return saved;
  }
  HoldWhileSaving(fd);
  auto done = [&fd] {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  auto give_up = [&](const std::string& what, const std::string& why) {
    done();
    fs::remove(temporary, error);
    saved.error = what + " in " + Quote(folder) + ": " + why;
    return saved;
  };
  reason =
      WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (reason != 0) return give_up("cannot write a " + noun, std::strerror(reason));
#ifdef _WIN32
  // Windows names and removes no file that is still open.
  done();
#endif

  // A hard link gives the file its name only where no file has that name yet; where the file
  // system has no hard links, a rename onto a name found free does the same but for a race
  // with another program.
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = dir / ScreenshotName(when, n, kind.extension);
    fs::create_hard_link(temporary, target, error);
    if (!error) {
      fs::remove(temporary, error);
      done();
      saved.path = target.string();
      return saved;
    }
    std::error_code taken;
    if (fs::exists(fs::symlink_status(target, taken))) continue;
    fs::rename(temporary, target, error);
    if (!error) {
      done();
      saved.path = target.string();
      return saved;
    }
    break;
  }
  return give_up("cannot name a " + noun,
                 error ? error.message() : "a thousand " + noun + "s were taken this second");
}

}  // namespace vorlimba
