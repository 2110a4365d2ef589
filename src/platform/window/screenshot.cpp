/*
 * Enlarges a playfield picture, saves encoded bytes under a name made from the time, and shortens
 * the saved path for a note. SaveScreenshot makes the folder, then hands WriteNewFile one function
 * that names the file through ScreenshotName and one that writes the bytes. The outcome comes back
 * in a SavedFile: a path on success, or an error sentence with the path left empty, which is what
 * the presenter tests.
 */
#include "platform/window/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/os/files.h"
#include "platform/os/new_file.h"
#include "platform/os/text.h"

namespace vorlimba {

namespace fs = std::filesystem;

std::string ScreenshotNote(std::string_view pictures, std::string_view path) {
  constexpr std::string_view kSeparators = "/\\";
  // "/home/ann/Pictures/" is the folder "/home/ann/Pictures"; "/" stays itself.
  while (pictures.size() > 1 && kSeparators.find(pictures.back()) != std::string_view::npos)
    pictures.remove_suffix(1);
  // The size test comes first and keeps path[pictures.size()] in range. The character after the
  // folder must be a separator, so "/data/Pictures2/a.png" is not taken to be inside
  // "/data/Pictures"; the last test lets "/" through, which ends in its own separator.
  const bool inside = !pictures.empty() && path.size() > pictures.size() + 1 &&
                      path.substr(0, pictures.size()) == pictures &&
                      (kSeparators.find(path[pictures.size()]) != std::string_view::npos ||
                       kSeparators.find(pictures.back()) != std::string_view::npos);
  if (!inside) return std::string(path);
  // The folder's own name stays in the note: in "/data/Pictures" the last separator is at 5, so
  // the note starts at 6, as in "Pictures/Vorlimba/a.png".
  const size_t parent = pictures.find_last_of(kSeparators);
  return std::string(path.substr(parent == std::string_view::npos ? 0 : parent + 1));
}

std::string ScreenshotName(const std::tm& when, int n, std::string_view extension) {
  char stamp[32];
  // A tm counts years from 1900 and months from 0, so tm_year 124 is written 2024 and tm_mon 2 is
  // written 03.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  std::string name = std::string("vorlimba-") + stamp;
  if (n > 1) name.append("-").append(std::to_string(n));
  return name.append(".").append(extension);
}

Image ScaledPicture(const Image& frame, int factor) {
  // A factor of 0 would leave no pixels at all, so anything below 1 keeps the frame's own size.
  factor = std::max(1, factor);
  Image out(frame.width * factor, frame.height * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x)
      out.At(x, y) = frame.At(x / factor, y / factor);
  }
  return out;
}

namespace {

// Why `dir` could not be made, in the system's words, and in plain words for a link to
// nothing (which the system calls "File exists").
std::string WhyNoFolder(const fs::path& dir, const std::error_code& error) {
  // The climb goes from the folder up through its parents, since the dead link may be any part of
  // the path. Errors met on the way land in `ec`, which leaves `error` whole for the fallback
  // below.
  std::error_code ec;
  for (fs::path at = dir; !at.empty(); at = at.parent_path()) {
    if (fs::is_symlink(fs::symlink_status(at, ec)) && !fs::exists(at, ec)) {
      return Quote(at.string()) + " is a link to " + Quote(fs::read_symlink(at, ec).string()) +
             ", which does not exist";
    }
    // The root is its own parent, so without this an absolute path would never end the loop.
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
  // The error is tested rather than the returned bool, which is also false when the folder already
  // exists.
  if (error) {
    saved.error = "cannot make the folder " + Quote(folder) + ": " + WhyNoFolder(dir, error);
    return saved;
  }

  // Screenshots and clips share the folder: a save of either takes away what saves of both
  // left behind.
  static constexpr std::string_view kKinds[] = {kScreenshotKind.extension, kClipKind.extension};
  const NewFile file = WriteNewFile(
      folder,
      {[&](int n) { return ScreenshotName(when, n, kind.extension); }, kind.extension, kKinds},
      [bytes](int fd) {
        return WriteAll(
            fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      });
  const std::string in = " in " + Quote(folder) + ": ";
  switch (file.failure) {
    case NewFileFailure::kNone:
      saved.path = file.path;
      break;
    case NewFileFailure::kWrite:
      saved.error = "cannot write a " + noun + in + file.reason;
      break;
    case NewFileFailure::kName:
      saved.error = "cannot name a " + noun + in + file.reason;
      break;
    case NewFileFailure::kNoFreeName:
      // The stamp in a name is only as fine as a second, so names within one second differ by
      // their number alone.
      saved.error =
          "cannot name a " + noun + in + "a thousand " + noun + "s were taken this second";
      break;
  }
  return saved;
}

}  // namespace vorlimba
