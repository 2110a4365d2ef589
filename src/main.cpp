// Vorlimba: opens the window and runs the game until the window is closed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "game/loop.h"
#include "platform/core.h"
#include "platform/sdl/sdl_backend.h"

int main() {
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
