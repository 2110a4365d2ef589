#include "platform/window/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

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

std::string ScreenshotName(const std::tm& when, int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  std::string name = std::string("vorlimba-") + stamp;
  if (n > 1) name.append("-").append(std::to_string(n));
  return name.append(".png");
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

SavedFile SaveScreenshot(const std::string& folder, std::span<const uint8_t> png,
                         const std::tm& when) {
  SavedFile saved;
  std::error_code error;
  const fs::path dir(folder);
  fs::create_directories(dir, error);
  if (error) {
    saved.error = "cannot make the folder " + folder + ": " + error.message();
    return saved;
  }

  // The temporary file's name is the program's own and a random one, so that two games saving
  // at once do not write into each other's file.
  std::random_device random;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  const fs::path temporary = dir / (".vorlimba-" + std::string(tag) + ".png.part");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      saved.error = "cannot write a screenshot in " + folder;
      return saved;
    }
  }

  // A hard link gives the file its name only where no file has that name yet; where the file
  // system has no hard links, a rename onto a name found free does the same but for a race
  // with another program.
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = dir / ScreenshotName(when, n);
    fs::create_hard_link(temporary, target, error);
    if (!error) {
      fs::remove(temporary, error);
      saved.path = target.string();
      return saved;
    }
    if (fs::exists(target)) continue;
    fs::rename(temporary, target, error);
    if (!error) {
      saved.path = target.string();
      return saved;
    }
    break;
  }
  fs::remove(temporary, error);
  saved.error = "cannot name a screenshot in " + folder;
  return saved;
}

}  // namespace vorlimba
