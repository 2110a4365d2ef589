/*
 * Connects the window to the presenter's screenshots and clips: each request passes on the
 * pictures folder, the factor the player sees now, and Tell for the messages.
 */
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
    // On a 1920 x 1080 screen the 180-pixel playfield fits 6 times, whatever factor_ says.
    return PlayfieldViewport(surface->w, surface->h).factor;
  }
  return factor_;
}

namespace {

Presenter::PicturesPlace PicturesPlace() {
  return {DesktopPicturesFolder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME")),
          "no home folder (HOME is not set)", '/'};
}

void Tell(bool warning, const std::string& line) {
  std::FILE* to = warning ? stderr : stdout;
  std::fprintf(to, "%s\n", line.c_str());
  // Flushed at once, since stdout is buffered when it is not a terminal.
  std::fflush(to);
}

}  // namespace

std::string SdlBackend::TakeScreenshot(const Core&) {
  return presenter_.Screenshot(PicturesPlace(), Factor(), Tell);
}

void SdlBackend::SaveClip(const Core& core) {
  presenter_.SaveClip(core, PicturesPlace(), Factor(), Tell);
}

std::string SdlBackend::ClipNote() {
  return presenter_.ClipNote(Tell);
}

}  // namespace vorlimba
