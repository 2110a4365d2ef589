// Speaks to Xlib, as desktop_scale.cpp does (its headers define names like None and Bool that
// clash with ordinary code, so they stay in these two files).
#include "platform/sdl/frame_extents.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vorlimba {

namespace {

XErrorHandler previous_handler = nullptr;

// Swallows BadWindow for whichever window it names; other errors go on to the handler that was
// there before. Xlib ignores the returned value.
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // Must be filled in before SDL_GetWindowWMInfo, which reads it to learn which layout of the
  // struct the caller was built with.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// True when the root window's _NET_SUPPORTED list, which a window manager keeps, holds `atom`.
bool WindowManagerSupports(Display* display, Atom atom) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  bool found = false;
  // A missing property, or one of another type, shows up in `type`. Format 32 items arrive as
  // longs, the size of an Atom, hence the cast.
  if (type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i)
      found = atoms[i] == atom;
  }
  XFree(data);
  return found;
}

}  // namespace

void IgnoreErrorsOfGoneWindows() {
  XErrorHandler previous = XSetErrorHandler(OnXError);
  // On a second call XSetErrorHandler returns OnXError itself; storing that would make it call
  // itself without end on any error but BadWindow.
  if (previous != OnXError) previous_handler = previous;
}

// True means only that the request was sent. The answer comes later, as a property of the window
// that FrameExtents reads.
bool RequestFrameExtents(SDL_Window* window) {
  const std::optional<X11Window> x = X11Of(window);
  if (!x) return false;
  const Atom request = XInternAtom(x->display, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (!WindowManagerSupports(x->display, request)) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x->window;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  // Sent to the root window with the masks a window manager listens with there; the message itself
  // names the window it is about.
  XSendEvent(x->display, DefaultRootWindow(x->display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Xlib buffers what it sends; without the flush the request could stay in the buffer.
  XFlush(x->display);
  return true;
}

std::optional<FrameInsets> FrameExtents(SDL_Window* window) {
  const std::optional<X11Window> x = X11Of(window);
  if (!x) return std::nullopt;
  const Atom extents = XInternAtom(x->display, "_NET_FRAME_EXTENTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x->display, x->window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<FrameInsets> frame;
  if (type == XA_CARDINAL && format == 32 && count == 4) {
    // Format 32 properties come as longs: left, right, top, bottom.
    const auto* values = reinterpret_cast<const long*>(data);
    // A width below 0 or above 10000 counts as no frame on that side.
    auto inset = [](long v) { return v < 0 || v > 10000 ? 0 : static_cast<int>(v); };
    // Reorders to top, left, bottom, right: a property of 5, 6, 30, 7 gives {30, 5, 7, 6}.
    frame = FrameInsets{inset(values[2]), inset(values[0]), inset(values[3]), inset(values[1])};
  }
  XFree(data);
  return frame;
}

}  // namespace vorlimba
