// The desktop's scale: how many times its own pixels the desktop draws each of its logical
// pixels with, as the X desktops say it. SDL has no query for it on X11; its DPI query reports
// the screen's physical size, which desktops do not set to match their scale.
#pragma once

struct SDL_Window;

namespace vorlimba {

// The scale as a whole factor, rounded down and at least 1: GDK_SCALE (`gdk_scale`, may be
// null) when it is a whole number, the user's own word for this program; else the resource
// Xft.dpi of the X resources (`x_resources`, the text of the RESOURCE_MANAGER property, may be
// null) divided by 96; else 1.
int DesktopScaleFrom(const char* x_resources, const char* gdk_scale);

// The desktop's scale where `window` is shown. Only an X11 window has one to read: on Wayland
// the compositor gives a window on a dense screen more pixels by itself, and the window scales
// the playfield to its drawable in any case.
int DesktopScale(SDL_Window* window);

}  // namespace vorlimba
