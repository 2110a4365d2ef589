// Vorlimba on a web page: runs the game on the page's canvas for as long as the tab is open.
#include "game/loop.h"
#include "platform/core.h"
#include "platform/web/web_backend.h"

int main() {
  // They live as long as the page: Main never returns, and closing the tab ends everything.
  // The platform calls the game only through its timer handler; the game reaches the platform
  // only through the operations of platform.h.
  static vorlimba::WebBackend backend;
  static vorlimba::Core core(backend, vorlimba::Timer1_Timer);
  vorlimba::InstallCore(core);
  vorlimba::Main();
}
