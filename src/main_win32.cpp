// Vorlimba on Windows: opens the window and runs the game until the window is closed.
//
// A program of the GUI subsystem: it opens no console window of its own, and what it has to
// say (--help, --version, errors) reaches the console it was started from, or a message box.
#include <string>
#include <vector>

#include "app/window_program.h"
#include "platform/win32/audio.h"
#include "platform/win32/console.h"
#include "platform/win32/win32_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

int main(int argc, char** argv) {
  using vorlimba::app::WindowProgram;
  using vorlimba::win32::Stream;
  using vorlimba::win32::TellPlayer;
  const WindowProgram program{
      [](WindowProgram::Line line, const std::string& text) {
        switch (line) {
          case WindowProgram::Line::Output:
            TellPlayer(Stream::Output, text);
            break;
          case WindowProgram::Line::Warning:
            TellPlayer(Stream::Warning, text + "\n");
            break;
          case WindowProgram::Line::Error:
            TellPlayer(Stream::Error, text + "\r\n");
            break;
        }
      },
      [](const vorlimba::WindowSetup& setup, vorlimba::OpenError& error) {
        return std::unique_ptr<vorlimba::Backend>(
            vorlimba::win32::Win32Backend::Create(setup, error));
      },
      vorlimba::win32::OpenWin32Audio,
  };
  return vorlimba::app::RunWindowProgram(std::vector<std::string>(argv + 1, argv + argc),
                                         VORLIMBA_VERSION, program);
}
