// Speaks to Xlib, as frame_extents.cpp does (its headers define names like None and Bool that
// clash with ordinary code, so they stay in these two files).
#include "platform/sdl/desktop_scale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace vorlimba {

namespace {

// Reads a whole number of at least 1 and nothing else (GTK reads GDK_SCALE so).
int WholeFactor(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    if (value > 1000) return 0;
  }
  return static_cast<int>(value);
}

// Xft.dpi is a decimal number ("192", "144.5"); read without the locale, which could want a
// comma. Returns 0 for anything else.
double Dpi(const char* text) {
  while (*text == ' ' || *text == '\t')
    ++text;
  double value = 0;
  bool digits = false;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    digits = true;
    if (value > 100000) return 0;
  }
  if (*text == '.') {
    double place = 0.1;
    for (++text; *text >= '0' && *text <= '9'; ++text) {
      value += (*text - '0') * place;
      place /= 10;
      digits = true;
    }
  }
  while (*text == ' ' || *text == '\t')
    ++text;
  return digits && *text == '\0' ? value : 0;
}

}  // namespace

int DesktopScaleFrom(const char* x_resources, const char* gdk_scale) {
  if (const int factor = WholeFactor(gdk_scale); factor >= 1) return factor;
  if (x_resources == nullptr) return 1;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(x_resources);
  if (database == nullptr) return 1;
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0;
  // Looked up as Xft itself does, so a pattern such as *dpi counts as well.
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi = Dpi(value.addr);
  }
  XrmDestroyDatabase(database);
  const int factor = static_cast<int>(dpi / 96.0);
  return factor >= 1 ? factor : 1;
}

int DesktopScale(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 1;
  // The resources as they were when SDL connected: the string Xlib read from the root window.
  return DesktopScaleFrom(XResourceManagerString(info.info.x11.display), SDL_getenv("GDK_SCALE"));
}

}  // namespace vorlimba
