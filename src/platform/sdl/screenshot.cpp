#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
  const Presenter::PicturesPlace place{
      DesktopPicturesFolder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME")),
      "no home folder (HOME is not set)", '/'};
  return presenter_.Screenshot(place, Factor(), [](bool warning, const std::string& line) {
    std::FILE* to = warning ? stderr : stdout;
    std::fprintf(to, "%s\n", line.c_str());
    std::fflush(to);
  });
}

}  // namespace vorlimba
