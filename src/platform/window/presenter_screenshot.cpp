// The presenter's screenshots, apart from the rest of it: only the windows that write files
// build them (with the PNG encoder).
#include <ctime>

#include "pictures/png.h"
#include "platform/window/presenter.h"
#include "platform/window/screenshot.h"

namespace vorlimba {

std::string Presenter::Screenshot(const PicturesPlace& place, int factor, const Tell& tell) {
  static constexpr std::string_view kFailed = "Screenshot failed";
  constexpr std::string_view kCannot = "vorlimba: cannot save a screenshot: ";
  if (place.folder.empty()) {
    tell(true, std::string(kCannot) + place.missing);
    return std::string(kFailed);
  }
  // The frame on screen, never what lies over it.
  const PixelView shown = scaler_.frame();
  Image frame(shown.width, shown.height);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x)
      frame.At(x, y) = shown.At(x, y);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const SavedFile saved = SaveScreenshot(place.folder + place.separator + "Vorlimba",
                                         EncodePng(ScaledPicture(frame, factor)), local);
  if (saved.path.empty()) {
    tell(true, std::string(kCannot) + saved.error);
    return std::string(kFailed);
  }
  tell(false, saved.path);
  return ScreenshotNote(place.folder, saved.path);
}

}  // namespace vorlimba
