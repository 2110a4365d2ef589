#include "platform/window/screenshot.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "pictures/png.h"
#include "platform/core.h"
#include "platform/os/pictures_folder.h"
#include "platform/sdl/sdl_backend.h"

namespace vorlimba {

int SdlBackend::Factor() const {
  // Full screen shows the largest factor that fits the screen, the window its own.
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    return PlayfieldViewport(surface->w, surface->h).factor;
  }
  return factor_;
}

std::string SdlBackend::TakeScreenshot(const Core&) {
  // The frame on screen, never what lies over it.
  const PixelView shown = scaler_.frame();
  Image frame(shown.width, shown.height);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x)
      frame.At(x, y) = shown.At(x, y);
  }
  const char* home = std::getenv("HOME");
  const std::string pictures = DesktopPicturesFolder(home, std::getenv("XDG_CONFIG_HOME"));
  if (pictures.empty()) {
    std::fputs("vorlimba: cannot save a screenshot: no home folder (HOME is not set)\n", stderr);
    return "Screenshot failed";
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const SavedFile saved =
      SaveScreenshot(pictures + "/Vorlimba", EncodePng(ScaledPicture(frame, Factor())), local);
  if (saved.path.empty()) {
    std::fprintf(stderr, "vorlimba: cannot save a screenshot: %s\n", saved.error.c_str());
    return "Screenshot failed";
  }
  std::printf("%s\n", saved.path.c_str());
  std::fflush(stdout);
  return ScreenshotNote(pictures, saved.path);
}

}  // namespace vorlimba
