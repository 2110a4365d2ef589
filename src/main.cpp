// Vorlimba: opens the window and runs the game until the window is closed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "game/loop.h"
#include "platform/core.h"
#include "platform/sdl/sdl_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

int main(int argc, char** argv) {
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

  // The window opens as the player left it, unless the command line says otherwise: --scale
  // asks for a window of that size.
  const std::string settings_path = vorlimba::app::SettingsPathFromEnvironment();
  const vorlimba::app::LoadedSettings saved = vorlimba::app::LoadSettings(settings_path);
  if (!saved.warning.empty()) std::fprintf(stderr, "vorlimba: %s\n", saved.warning.c_str());
  vorlimba::WindowSetup setup;
  setup.scale = parsed.options.scale;
  setup.saved_scale = saved.settings.scale;
  setup.fullscreen = !parsed.options.scale && saved.settings.fullscreen;
  setup.on_change = [&settings_path](const vorlimba::WindowChoice& choice) {
    const std::string failure =
        vorlimba::app::SaveSettings(settings_path, choice.scale, choice.fullscreen);
    if (!failure.empty()) std::fprintf(stderr, "vorlimba: %s\n", failure.c_str());
  };

  vorlimba::OpenError error;
  std::unique_ptr<vorlimba::SdlBackend> backend = vorlimba::SdlBackend::Create(setup, error);
  if (!backend) {
    if (error.largest_scale) {
      std::fprintf(stderr, "vorlimba: --scale %d does not fit the screen (at most %d fits)\n",
                   *parsed.options.scale, *error.largest_scale);
      return 2;
    }
    std::string& reason = error.reason;
    std::replace(reason.begin(), reason.end(), '\n', ' ');  // the reason stays on one line
    std::fprintf(stderr, "Vorlimba: cannot open the window: %s\n", reason.c_str());
    return 1;
  }
  // The platform calls the game only through its timer handler; the game reaches the
  // platform only through the operations of platform.h.
  vorlimba::Core core(*backend, vorlimba::Timer1_Timer);
  vorlimba::InstallCore(core);
  vorlimba::Main();  // never returns: closing the window ends the process
}
