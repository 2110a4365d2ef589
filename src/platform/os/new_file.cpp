#include "platform/os/new_file.h"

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
#include <system_error>

#include "platform/os/files.h"

namespace vorlimba {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartPrefix = ".vorlimba-";
constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kPartTagSize = 8;

// The temporary file's name: .vorlimba-XXXXXXXX.png.part for the tag XXXXXXXX.
std::string PartName(std::string_view tag, std::string_view extension) {
  return std::string(kPartPrefix).append(tag).append(".").append(extension).append(kPartSuffix);
}

// A name that a temporary file of one of `kinds` has, with a tag of eight lowercase hex digits.
bool IsPartName(std::string_view name, std::span<const std::string_view> kinds) {
  const bool ours = std::any_of(kinds.begin(), kinds.end(), [name](std::string_view extension) {
    const std::string tail = PartName("", extension).substr(kPartPrefix.size());
    return name.size() == kPartPrefix.size() + kPartTagSize + tail.size() && name.ends_with(tail);
  });
  if (!ours || !name.starts_with(kPartPrefix)) return false;
  const std::string_view tag = name.substr(kPartPrefix.size(), kPartTagSize);
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Takes away the temporary files of writes that were cut short: only regular files under the
// names those writes give, and only those that no one is writing now (a writer holds its file
// locked). A file that cannot be looked at or taken away is passed over, not the rest with it.
void RemoveLeftParts(const fs::path& dir, std::span<const std::string_view> kinds) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!IsPartName(path.filename().string(), kinds)) continue;
    std::error_code ignored;
    if (fs::symlink_status(path, ignored).type() != fs::file_type::regular) continue;
#ifdef _WIN32
    fs::remove(path, ignored);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
#endif
  }
}

}  // namespace

NewFile WriteNewFile(const std::string& folder, const NewFileNames& names,
                     const FillNewFile& fill) {
  NewFile file;
  const fs::path dir(folder);
  const std::span<const std::string_view> own(&names.extension, 1);
  RemoveLeftParts(dir, names.kinds.empty() ? own : names.kinds);

  // The temporary file's name is the program's own and a random one, so that two programs
  // saving at once do not write into each other's file.
  std::random_device random;
  int fd = -1;
  fs::path temporary;
  int reason = 0;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    char tag[kPartTagSize + 1];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    temporary = dir / PartName(tag, names.extension);
    fd = ::open(temporary.string().c_str(),
                O_WRONLY | O_CREAT | O_EXCL | kCloseOnExec | kOpenBinary, 0666);
    reason = errno;
    if (fd < 0 && reason != EEXIST) break;
  }
  if (fd < 0) {
    file.failure = NewFileFailure::kWrite;
    file.reason = std::strerror(reason);
    return file;
  }
#ifndef _WIN32
  ::flock(fd, LOCK_EX | LOCK_NB);
#endif
  auto done = [&fd] {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  auto give_up = [&](NewFileFailure failure, std::string why) {
    done();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    file.failure = failure;
    file.reason = std::move(why);
    return file;
  };

  reason = fill(fd);
  if (reason != 0) return give_up(NewFileFailure::kWrite, std::strerror(reason));
#ifdef _WIN32
  // Windows names and removes no file that is still open. Elsewhere the file stays open, and
  // locked, until it has its name.
  done();
#endif

  // A hard link gives the file its name only where no file has that name yet; where the file
  // system has no hard links, a rename onto a name found free does the same but for a race
  // with another program.
  std::error_code error;
  for (int n = 1; n <= kNewFileNames; ++n) {
    const fs::path target = dir / names.nth(n);
    fs::create_hard_link(temporary, target, error);
    if (!error) {
      fs::remove(temporary, error);
      done();
      file.path = target.string();
      return file;
    }
    std::error_code taken;
    if (fs::exists(fs::symlink_status(target, taken))) continue;
    fs::rename(temporary, target, error);
    if (!error) {
      done();
      file.path = target.string();
      return file;
    }
    return give_up(NewFileFailure::kName, error.message());
  }
  return give_up(NewFileFailure::kNoFreeName, "");
}

}  // namespace vorlimba
