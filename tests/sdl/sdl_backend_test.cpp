// The window backend's pure parts: which physical keys the game hears, where the playfield
// goes in the window's drawable, and when SDL's choice of video driver means "no display".
#include "platform/sdl/sdl_backend.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <optional>

namespace vorlimba {
namespace {

TEST(SdlKeys, GameKeysByTheirPlaceOnTheKeyboard) {
  struct Case {
    SDL_Scancode scancode;
    std::optional<PhysicalKey> key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, PhysicalKey::Return},
      {SDL_SCANCODE_KP_ENTER, PhysicalKey::KeypadEnter},
      {SDL_SCANCODE_LEFT, PhysicalKey::Left},
      {SDL_SCANCODE_RIGHT, PhysicalKey::Right},
      {SDL_SCANCODE_SPACE, PhysicalKey::Space},
      {SDL_SCANCODE_UP, std::nullopt},
      {SDL_SCANCODE_DOWN, std::nullopt},
      {SDL_SCANCODE_KP_4, std::nullopt},
      {SDL_SCANCODE_RETURN2, std::nullopt},
      {SDL_SCANCODE_ESCAPE, std::nullopt},
      {SDL_SCANCODE_A, std::nullopt},
      {SDL_SCANCODE_UNKNOWN, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyForScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(SdlViewport, LargestWholeFactorCentred) {
  struct Case {
    int out_w, out_h;
    SDL_Rect want;
  };
  const Case cases[] = {
      {180, 180, {0, 0, 180, 180}},    // an ordinary display: one pixel per pixel
      {360, 360, {0, 0, 360, 360}},    // twice as dense: each pixel a 2 x 2 square
      {540, 540, {0, 0, 540, 540}},    // three times
      {359, 359, {89, 89, 180, 180}},  // not quite twice: stays sharp at 1, centred
      {450, 450, {45, 45, 360, 360}},  // two and a half: 2, with a black border
      {540, 400, {90, 20, 360, 360}},  // the smaller side decides
      {100, 100, {0, 0, 180, 180}},    // too small (never expected): the top-left shows
      {0, 0, {0, 0, 180, 180}},
  };
  for (const Case& c : cases) {
    const SDL_Rect got = PlayfieldViewport(c.out_w, c.out_h);
    EXPECT_EQ(got.x, c.want.x) << c.out_w << " x " << c.out_h;
    EXPECT_EQ(got.y, c.want.y) << c.out_w << " x " << c.out_h;
    EXPECT_EQ(got.w, c.want.w) << c.out_w << " x " << c.out_h;
    EXPECT_EQ(got.h, c.want.h) << c.out_w << " x " << c.out_h;
  }
}

TEST(SdlDriver, InvisibleDriversCountAsNoDisplayUnlessAskedFor) {
  struct Case {
    const char* driver;
    const char* requested;  // SDL_VIDEODRIVER, or null when unset
    bool invisible;
  };
  const Case cases[] = {
      {"x11", nullptr, false},
      {"wayland", nullptr, false},
      {"kmsdrm", "", false},
      {"offscreen", nullptr, true},  // SDL's silent fallback when nothing else works
      {"dummy", nullptr, true},
      {"offscreen", "", true},
      {"offscreen", "x11", true},
      {"offscreen", "offscreen", false},  // asked for by name
      {"dummy", "DUMMY", false},
      {"dummy", "x11,dummy", false},
      {"offscreen", "wayland,x11,offscreen", false},
      {"offscreen", "x11,dummy", true},
      {"dummy", "dumm", true},
      {"dummy", "dummy2", true},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInvisibleDriver(c.driver, c.requested), c.invisible)
        << (c.driver ? c.driver : "(none)")
        << " with SDL_VIDEODRIVER=" << (c.requested ? c.requested : "(unset)");
  }
}

TEST(SdlDriver, AsksForX11AloneWhenOnlyAnXDisplayIsNamed) {
  struct Case {
    const char* requested;
    const char* display;
    const char* wayland;
    DisplayChoice expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, DisplayChoice::None},
      {"", "", "", DisplayChoice::None},
      {nullptr, ":0", nullptr, DisplayChoice::X11Only},
      {nullptr, ":0", "", DisplayChoice::X11Only},
      {nullptr, nullptr, "wayland-0", DisplayChoice::AsRequested},
      {nullptr, ":0", "wayland-0", DisplayChoice::AsRequested},
      {"dummy", nullptr, nullptr, DisplayChoice::AsRequested},
      {"x11", ":1", nullptr, DisplayChoice::AsRequested},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDisplay(c.requested, c.display, c.wayland), c.expected)
        << (c.requested ? c.requested : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
}  // namespace vorlimba
