// The window on a real X display (window_test.py gone-window runs this on a private Xvfb;
// without a display it is skipped): once the window has closed, an X error about a window that
// is gone, such as the one SDL's last wake-up message can bring back, leaves the game's exit
// status alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/sdl/sdl_backend.h"
// Last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>

namespace vorlimba {
namespace {

// Sends a message to a window that is gone, and waits for the server's answer: an error.
void ProvokeAnErrorAboutAGoneWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot connect to the X display\n", stderr);
    std::_Exit(3);
  }
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

TEST(GoneWindows, AnErrorAboutAGoneWindowAfterTheWindowClosesEndsNothing) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  EXPECT_EXIT(
      {
        OpenError error;
        std::unique_ptr<SdlBackend> window = SdlBackend::Create(WindowSetup{}, error);
        if (window == nullptr) {
          std::fprintf(stderr, "no window: %s\n", error.reason.c_str());
          std::_Exit(3);
        }
        window.reset();  // SDL's video stops with it
        ProvokeAnErrorAboutAGoneWindow();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlimba
