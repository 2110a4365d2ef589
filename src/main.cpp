// Vorlimba: opens the window and runs the game until the window is closed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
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

  std::string error;
  std::unique_ptr<vorlimba::SdlBackend> backend = vorlimba::SdlBackend::Create(error);
  if (!backend) {
    std::replace(error.begin(), error.end(), '\n', ' ');  // the reason stays on one line
    std::fprintf(stderr, "Vorlimba: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  // The platform calls the game only through its timer handler; the game reaches the
  // platform only through the operations of platform.h.
  vorlimba::Core core(*backend, vorlimba::Timer1_Timer);
  vorlimba::InstallCore(core);
  vorlimba::Main();  // never returns: closing the window ends the process
}
