// Screenshots and clips: the frame at the window's factor as a PNG file, or the last moments of
// play as an animated GIF, saved in the player's pictures folder under a name that tells when it
// was taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pictures/image.h"

namespace vorlimba {

// What a saved file is: what its messages call it, and the end of its name.
struct SavedKind {
  std::string_view noun;
  std::string_view extension;
};
inline constexpr SavedKind kScreenshotKind{"screenshot", "png"};
inline constexpr SavedKind kClipKind{"clip", "gif"};

// The file name of the `n`th screenshot (from 1) taken in the second `when` (local time):
// vorlimba-YYYYMMDD-HHMMSS.png, then vorlimba-YYYYMMDD-HHMMSS-2.png, -3, ...; a clip's ends in
// .gif.
std::string ScreenshotName(const std::tm& when, int n, std::string_view extension = "png");

// `frame` with each pixel made a `factor` x `factor` square.
Image ScaledPicture(const Image& frame, int factor);

struct SavedFile {
  std::string path;   // where the file went; empty on failure
  std::string error;  // one line: what failed, and where
};

// Writes `bytes`, a file of `kind`, into `folder` (made if missing) under the first of the names
// of the second `when` that no file has yet. The file is written whole under a temporary name
// first, then given its own, which never replaces another file: a reader never sees half a picture.
// The temporary files that earlier saves cut short left in `folder` are taken away first. The error
// line quotes the folder as every error line does, with the system's reason.
SavedFile SaveScreenshot(const std::string& folder, std::span<const uint8_t> bytes,
                         const std::tm& when, const SavedKind& kind = kScreenshotKind);

// How the note over the frame names the screenshot saved at `path` in the folder `pictures`:
// from that folder's own name on ("Pictures/Vorlimba/vorlimba-....png"), which the player knows
// it by; the whole path when it lies elsewhere.
std::string ScreenshotNote(std::string_view pictures, std::string_view path);

}  // namespace vorlimba
