// Vorlimba: opens the window and runs the game until the window is closed.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/window_program.h"
#include "platform/os/files.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/sdl_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

int main(int argc, char** argv) {
  using vorlimba::app::WindowProgram;
  vorlimba::HoldClosedStandardDescriptors();
  // A file that reaches the size limit (ulimit -f) fails its write, which every file the game
  // writes (a screenshot, the settings, a recording, the frame log) tells and survives,
  // instead of ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
  const WindowProgram program{
      [](WindowProgram::Line line, const std::string& text) {
        if (line == WindowProgram::Line::Output) {
          std::fputs(text.c_str(), stdout);
        } else {
          std::fprintf(stderr, "%s\n", text.c_str());
        }
      },
      [](const vorlimba::WindowSetup& setup, vorlimba::OpenError& error) {
        return std::unique_ptr<vorlimba::Backend>(vorlimba::SdlBackend::Create(setup, error));
      },
      vorlimba::OpenSdlAudio,
  };
  return vorlimba::app::RunWindowProgram(std::vector<std::string>(argv + 1, argv + argc),
                                         VORLIMBA_VERSION, program);
}
