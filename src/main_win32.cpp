// Vorlimba on Windows: opens the window and runs the game until the window is closed.
//
// A program of the GUI subsystem: it opens no console window of its own, and what it has to
// say (--help, --version, errors) reaches the console it was started from, or a message box.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/options.h"
#include "platform/win32/audio.h"
#include "platform/win32/console.h"
#include "platform/win32/win32_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

namespace {

using vorlimba::win32::Stream;
using vorlimba::win32::TellPlayer;

int Fail(int status, std::string line) {
  std::replace(line.begin(), line.end(), '\n', ' ');  // the reason stays on one line
  TellPlayer(Stream::Error, "vorlimba: " + line + "\r\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const vorlimba::app::ParseResult parsed =
      vorlimba::app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Fail(2, parsed.error);
  if (parsed.options.help) {
    TellPlayer(Stream::Output, vorlimba::app::Usage());
    return 0;
  }
  if (parsed.options.version) {
    TellPlayer(Stream::Output, "vorlimba " VORLIMBA_VERSION "\n");
    return 0;
  }

  vorlimba::app::Launch launch;
  if (const std::string failure =
          vorlimba::app::PrepareLaunch(parsed.options, VORLIMBA_VERSION, launch);
      !failure.empty()) {
    return Fail(2, failure);
  }

  vorlimba::app::KeptChoices kept(
      parsed.options, vorlimba::app::SettingsPathFromEnvironment(),
      [](const std::string& line) { TellPlayer(Stream::Warning, "vorlimba: " + line + "\n"); });

  vorlimba::win32::OpenError error;
  std::unique_ptr<vorlimba::win32::Win32Backend> window =
      vorlimba::win32::Win32Backend::Create(kept.setup(), error);
  if (!window) {
    if (error.largest_scale) {
      return Fail(2, "--scale " + std::to_string(*parsed.options.scale) +
                         " does not fit the screen (at most " +
                         std::to_string(*error.largest_scale) + " fits)");
    }
    return Fail(1, "cannot open the window: " + error.reason);
  }
  // Without a sound device the game plays on, silent.
  std::string audio_failure;
  const std::unique_ptr<vorlimba::sound::Output> audio =
      vorlimba::win32::OpenWin32Audio(audio_failure);
  if (!audio) TellPlayer(Stream::Warning, "vorlimba: no sound: " + audio_failure + "\n");
  kept.SetSound(audio.get());
  return Fail(2, vorlimba::app::RunGame(*window, launch, audio.get()));
}
