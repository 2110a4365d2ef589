// Vorlimba: opens the window and runs the game until the window is closed.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/options.h"
#include "platform/os/files.h"
#include "platform/os/text.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/sdl_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

namespace {

// Why the window did not open, in one line: the displays that could not be opened, named as
// the environment names them, then SDL's own reason.
std::string WhyNoWindow(const vorlimba::OpenError& error) {
  std::string reason = error.reason;
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  std::string displays;
  if (!error.unopened.wayland.empty()) {
    displays = "the Wayland display " + vorlimba::Quote(error.unopened.wayland);
  }
  if (!error.unopened.x11.empty()) {
    if (!displays.empty()) displays += " or ";
    displays += "the X display " + vorlimba::Quote(error.unopened.x11);
  }
  if (displays.empty()) return reason;
  return "cannot open " + displays + (reason.empty() ? "" : " (" + reason + ")");
}

}  // namespace

int main(int argc, char** argv) {
  vorlimba::HoldClosedStandardDescriptors();
  // A file that reaches the size limit (ulimit -f) fails its write, which every file the game
  // writes (a screenshot, the settings, a recording, the frame log) tells and survives,
  // instead of ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
  const vorlimba::app::ParseResult parsed =
      vorlimba::app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "vorlimba: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(vorlimba::app::Usage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("vorlimba " VORLIMBA_VERSION);
    return 0;
  }

  vorlimba::app::Launch launch;
  if (const std::string failure =
          vorlimba::app::PrepareLaunch(parsed.options, VORLIMBA_VERSION, launch);
      !failure.empty()) {
    std::fprintf(stderr, "vorlimba: %s\n", failure.c_str());
    return 2;
  }

  vorlimba::app::KeptChoices kept(
      parsed.options, vorlimba::app::SettingsPathFromEnvironment(),
      [](const std::string& line) { std::fprintf(stderr, "vorlimba: %s\n", line.c_str()); });

  vorlimba::OpenError error;
  std::unique_ptr<vorlimba::SdlBackend> window = vorlimba::SdlBackend::Create(kept.setup(), error);
  if (!window) {
    if (error.largest_scale) {
      std::fprintf(stderr, "vorlimba: --scale %d does not fit the screen (at most %d fits)\n",
                   *parsed.options.scale, *error.largest_scale);
      return 2;
    }
    std::fprintf(stderr, "vorlimba: cannot open the window: %s\n", WhyNoWindow(error).c_str());
    return 1;
  }
  // Without a sound device the game plays on, silent.
  std::string audio_failure;
  const std::unique_ptr<vorlimba::sound::Output> audio = vorlimba::OpenSdlAudio(audio_failure);
  if (!audio) {
    std::replace(audio_failure.begin(), audio_failure.end(), '\n', ' ');
    std::fprintf(stderr, "vorlimba: no sound: %s\n", audio_failure.c_str());
  }
  kept.SetSound(audio.get());
  const std::string failure = vorlimba::app::RunGame(*window, launch, audio.get());
  std::fprintf(stderr, "vorlimba: %s\n", failure.c_str());
  return 2;
}
