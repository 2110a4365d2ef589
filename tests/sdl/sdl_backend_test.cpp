// The window backend's parts that need no window: when SDL's choice of video driver means "no
// display", the window's sizes and keys, the desktop's scale, the gamepads (on SDL's virtual
// joysticks, with no video at all), and the lines that say what the window gave up on.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/desktop_scale.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/size_keys.h"
#include "platform/sdl/trouble.h"

namespace vorlimba {
namespace {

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

TEST(SdlDriver, NamesTheDisplaysItTried) {
  struct Case {
    const char* requested;
    const char* display;
    const char* wayland;
    NamedDisplays tried;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {}},
      {nullptr, ":4399", nullptr, {":4399", ""}},
      {nullptr, ":4399", "", {":4399", ""}},
      {nullptr, nullptr, "wayland-9", {"", "wayland-9"}},
      {nullptr, ":1", "wayland-9", {":1", "wayland-9"}},
      {"x11", ":1", "wayland-9", {":1", ""}},
      {"WAYLAND", ":1", "wayland-9", {"", "wayland-9"}},
      {"wayland,x11", ":1", "wayland-9", {":1", "wayland-9"}},
      {"kmsdrm", ":1", "wayland-9", {}},  // neither display is what was asked for
      {"x11", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplaysTried(c.requested, c.display, c.wayland), c.tried)
        << (c.requested ? c.requested : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.wayland ? c.wayland : "-");
  }
}

TEST(WindowSize, LargestFactorWhoseWindowFitsTheArea) {
  struct Case {
    int area_w, area_h, frame_w, frame_h;
    int want;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 2},                            // the test server's screen
      {1920, 1080, 0, 0, 6},                          // exactly six times, with no frame known yet
      {1920, 1080, 2, 21, 5},                         // a title bar takes the sixth
      {1920, 1048, 0, 0, 5},                          // a panel does too
      {3840, 2160, 0, 0, 12},                         // a 4K screen
      {1079, 1920, 0, 0, 5},                          // the smaller side decides
      {100, 100, 0, 0, 1},                            // never less than 1
      {0, 0, 0, 0, 1},        {360, 360, -1, -1, 2},  // a frame SDL could not tell counts as none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LargestWindowFactor(c.area_w, c.area_h, c.frame_w, c.frame_h), c.want)
        << c.area_w << " x " << c.area_h << " with a frame of " << c.frame_w << " x " << c.frame_h;
  }
}

TEST(WindowSize, RoomyFactorTakesAtMostThreeQuartersOfEachSideWithItsFrame) {
  struct Case {
    int area_w, area_h, frame_w, frame_h;
    int want;
  };
  const Case cases[] = {
      {1920, 1050, 2, 24, 4},  // 1920 x 1080 with a 30-pixel panel: 720 + 24 of 787 high
      {1920, 1080, 0, 0, 4},   // no window manager: 810 high, still not the fifth
      {1366, 738, 2, 24, 2},   // 1366 x 768 with a panel: 540 + 24 is more than 553
      {1366, 768, 2, 24, 3},   // without one, the same frame leaves room for the third
      {1366, 768, 2, 37, 2},   // but a taller title bar does not
      {1280, 1024, 2, 24, 4},  // 720 + 24 of 768 high (the width allows 5)
      {2560, 1440, 2, 24, 5},  // 900 + 24 of 1080
      {3840, 2160, 0, 0, 9},   // a 4K screen: 1620 is exactly three quarters of its height
      {640, 480, 0, 0, 2},     // 360 is exactly three quarters of 480
      {640, 479, 0, 0, 1},     // one pixel less: 359.25
      {1080, 1920, 0, 0, 4},   // the smaller side decides: 810 of a portrait screen's width
      {200, 200, 0, 0, 1},     // never less than 1
      {0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomyWindowFactor(c.area_w, c.area_h, c.frame_w, c.frame_h), c.want)
        << c.area_w << " x " << c.area_h << " with a frame of " << c.frame_w << " x " << c.frame_h;
  }
}

TEST(WindowSize, OpensAtTheOptionElseTheSavedChoiceElseTheRoomyOrTheDesktopsScale) {
  struct Case {
    std::optional<int> option, saved;
    int desktop, roomy, fits;
    int factor;
    bool too_large;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 1, 1, 2, 1, false},  // a small screen keeps 180 x 180
      {std::nullopt, std::nullopt, 1, 4, 5, 4, false},  // a large one gets a window it fills well
      {std::nullopt, std::nullopt, 2, 1, 4, 2, false},  // a desktop at twice the density
      {std::nullopt, std::nullopt, 4, 3, 5, 4, false},  // at least the desktop's scale
      {std::nullopt, 3, 2, 1, 4, 3, false},             // the player's choice wins over both
      {std::nullopt, 1, 1, 4, 5, 1, false},             // even when it is smaller
      {2, 3, 1, 4, 4, 2, false},                        // and the command line over all
      {1, std::nullopt, 1, 4, 5, 1, false},
      {4, std::nullopt, 1, 1, 4, 4, false},             // exactly what fits
      {5, std::nullopt, 1, 1, 4, 5, true},              // more than fits: an error
      {std::nullopt, 9, 1, 1, 4, 4, false},             // a saved choice is made to fit
      {std::nullopt, std::nullopt, 8, 1, 5, 5, false},  // and so is the desktop's scale
      {std::nullopt, std::nullopt, 1, 1, 0, 1, false},  // a screen too small for one: still 1
  };
  for (const Case& c : cases) {
    const OpeningFactor got = ChooseOpeningFactor(c.option, c.saved, c.desktop, c.roomy, c.fits);
    EXPECT_EQ(got.factor, c.factor) << c.option.value_or(0) << " " << c.saved.value_or(0) << " "
                                    << c.desktop << " " << c.roomy << " " << c.fits;
    EXPECT_EQ(got.option_too_large, c.too_large) << c.option.value_or(0);
  }
}

TEST(WindowSize, GrowsAndShrinksAroundItsCentreWithinTheScreen) {
  const SDL_Rect screen{0, 0, 1920, 1080};
  const FrameInsets none;
  const FrameInsets framed{20, 1, 1, 1};
  struct Case {
    SDL_Rect old;
    int size;
    SDL_Rect area;
    FrameInsets frame;
    SDL_Rect want;
  };
  const Case cases[] = {
      {{870, 450, 180, 180}, 360, screen, none, {780, 360, 360, 360}},    // centred stays so
      {{780, 360, 360, 360}, 180, screen, none, {870, 450, 180, 180}},    // and back
      {{0, 0, 180, 180}, 360, screen, none, {0, 0, 360, 360}},            // in a corner: kept in
      {{1, 20, 180, 180}, 360, screen, framed, {1, 20, 360, 360}},        // its frame too
      {{1700, 900, 180, 180}, 540, screen, none, {1380, 540, 540, 540}},  // pushed in from the edge
      {{100, 100, 180, 180}, 1260, screen, none, {0, 0, 1260, 1260}},     // too big: top-left shows
      {{1950, 100, 180, 180}, 360, {1920, 0, 1280, 1024}, none, {1920, 10, 360, 360}},  // screen 2
  };
  for (const Case& c : cases) {
    const SDL_Rect got = ResizedAroundCentre(c.old, c.size, c.area, c.frame);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.w == c.want.w && got.h == c.want.h)
        << "from " << c.old.x << "," << c.old.y << " " << c.old.w << " to " << c.size << ": got "
        << got.x << "," << got.y << " " << got.w << " x " << got.h;
  }
}

TEST(WindowSize, OpensCentredInTheUsableAreaWithItsFrame) {
  const FrameInsets none;
  const FrameInsets openbox{23, 1, 1, 1};  // a title bar and a thin border
  struct Case {
    SDL_Rect area;
    int size;
    FrameInsets frame;
    SDL_Rect want;
  };
  const Case cases[] = {
      {{0, 0, 1024, 768}, 540, none, {242, 114, 540, 540}},
      {{0, 0, 1920, 1080}, 900, openbox, {510, 101, 900, 900}},
      // A panel along the top: the usable part starts below it.
      {{0, 30, 1920, 1050}, 900, openbox, {510, 116, 900, 900}},
      // The largest factor that fits with its frame: exactly in, the frame on screen.
      {{0, 0, 1920, 1104}, 1080, openbox, {420, 23, 1080, 1080}},
      // Larger than the area (never chosen): the frame's top-left corner stays on screen.
      {{0, 0, 1920, 1080}, 1080, openbox, {420, 23, 1080, 1080}},
      {{1920, 0, 1280, 1024}, 180, none, {2470, 422, 180, 180}},  // the second screen
  };
  for (const Case& c : cases) {
    const SDL_Rect got = CentredPlace(c.area, c.size, c.frame);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.w == c.want.w && got.h == c.want.h)
        << c.size << " in " << c.area.x << "," << c.area.y << " " << c.area.w << " x " << c.area.h
        << ": got " << got.x << "," << got.y << " " << got.w << " x " << got.h;
  }
}

TEST(WindowKeys, CtrlPlusCtrlMinusF11AndAltEnterAreTheWindows) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode keycode;  // what the layout prints on the key
    uint16_t modifiers;
    std::optional<WindowKey> want;
  };
  const Case cases[] = {
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LCTRL, WindowKey::Grow},
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_RCTRL | KMOD_LSHIFT, WindowKey::Grow},  // Ctrl++
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LCTRL, WindowKey::Grow},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, KMOD_LCTRL, WindowKey::Grow},  // German layout
      {SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LCTRL, WindowKey::Shrink},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_RCTRL, WindowKey::Shrink},
      {SDL_SCANCODE_SLASH, SDLK_MINUS, KMOD_LCTRL, WindowKey::Shrink},  // German layout
      {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, WindowKey::ToggleFullScreen},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, WindowKey::ToggleFullScreen},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, WindowKey::ToggleFullScreen},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, WindowKey::ToggleFullScreen},
      // Without their modifier these are ordinary keys, and the game's keys stay the game's
      // whatever is held with them.
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LSHIFT, std::nullopt},
      {SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, std::nullopt},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, std::nullopt},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LSHIFT, std::nullopt},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, std::nullopt},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LALT, std::nullopt},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LCTRL | KMOD_LALT, std::nullopt},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowKeyFor(c.scancode, c.keycode, c.modifiers), c.want)
        << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.modifiers;
  }
}

TEST(DesktopScale, GdkScaleElseXftDpiOver96RoundedDown) {
  struct Case {
    const char* resources;  // the X resources, or null when the server has none
    const char* gdk_scale;  // GDK_SCALE, or null when unset
    int want;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1},
      {"", nullptr, 1},
      {"Xft.dpi:\t96\n", nullptr, 1},
      {"Xft.dpi:\t192\n", nullptr, 2},
      {"Xft.antialias:\t1\nXft.dpi:\t288\nXft.hinting:\t1\n", nullptr, 3},
      {"Xft.dpi: 144\n", nullptr, 1},  // 1.5: rounded down, stays sharp
      {"Xft.dpi: 191.9\n", nullptr, 1},
      {"Xft.dpi: 240.5\n", nullptr, 2},
      {"*dpi: 192\n", nullptr, 2},    // matched as Xft matches it
      {"Xft.dpi: 48\n", nullptr, 1},  // never less than 1
      {"Xft.dpi: 0\n", nullptr, 1},
      {"Xft.dpi: -192\n", nullptr, 1},
      {"Xft.dpi: lots\n", nullptr, 1},
      {"Xft.dpi: 192dpi\n", nullptr, 1},
      {"Xft.dpi: 1e400\n", nullptr, 1},
      {"Xft.dpy: 192\n", nullptr, 1},
      {"Xft.dpi: 192\n", "3", 3},  // GDK_SCALE is the user's word for this program
      {nullptr, "2", 2},
      {"Xft.dpi: 192\n", "", 2},  // set but empty, or not a whole number: not used
      {"Xft.dpi: 192\n", "1.5", 2},
      {"Xft.dpi: 192\n", "0", 2},
      {"Xft.dpi: 192\n", "-2", 2},
      {"Xft.dpi: 192\n", "two", 2},
      {"Xft.dpi: 192\n", "99999999999", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopScaleFrom(c.resources, c.gdk_scale), c.want)
        << (c.resources ? c.resources : "(no resources)")
        << " GDK_SCALE=" << (c.gdk_scale ? c.gdk_scale : "(unset)");
  }
}

// A file the lines of a TroubleReport go to, read back whole.
struct TempFile {
  std::FILE* file = std::tmpfile();
  ~TempFile() {
    if (file != nullptr) std::fclose(file);
  }
  std::string Text() const {
    std::string text;
    if (file == nullptr) return text;
    std::fflush(file);
    std::rewind(file);
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.append(buffer, n);
    return text;
  }
};

TEST(Troubles, EachKindIsSaidOnceInOneLineWithSdlsReason) {
  TempFile out;
  ASSERT_NE(out.file, nullptr);
  TroubleReport troubles = SdlTroubles(out.file);
  SDL_SetError("the window manager said\nno");
  troubles.Report(Trouble::FullScreen, "cannot switch to full screen");
  SDL_SetError("still no");
  troubles.Report(Trouble::FullScreen, "cannot leave full screen");
  troubles.Report(Trouble::WindowUpdate, "cannot show the frame in the window");
  SDL_ClearError();
  troubles.Report(Trouble::SurfaceLock, "cannot lock the window's pixels");
  troubles.Report(Trouble::WindowUpdate, "cannot show the frame in the window");
  EXPECT_EQ(out.Text(),
            "vorlimba: cannot switch to full screen: the window manager said no\n"
            "vorlimba: cannot show the frame in the window: still no\n"
            "vorlimba: cannot lock the window's pixels\n");
}

// Gamepads as SDL's virtual joysticks, which SDL maps as game controllers of its own: no
// hardware, no window, no video.
class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Pump();  // any pad the machine itself has is opened now, and left alone
    pads_before_ = pads.count();
  }
  void TearDown() override {
    while (!plugged_.empty())
      Unplug(plugged_.back());
    SDL_Quit();
  }

  // Plugs in a pad; returns its joystick for setting buttons and axes.
  SDL_Joystick* Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Vorlimba test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    EXPECT_NE(stick, nullptr) << SDL_GetError();
    plugged_.push_back(stick);
    Pump();
    return stick;
  }
  void Unplug(SDL_Joystick* stick) {
    // Device indices move up as pads go; the pad is found by its instance id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
    SDL_JoystickClose(stick);
    std::erase(plugged_, stick);
    Pump();
  }
  void Button(SDL_Joystick* stick, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(stick, button, down ? SDL_PRESSED : SDL_RELEASED);
    Pump();
  }
  void LeftStickX(SDL_Joystick* stick, int16_t value) {
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, value);
    Pump();
  }
  // Delivers what the pads did to the gamepads, as the window's event loop does.
  void Pump() {
    SDL_JoystickUpdate();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event))
      pads.Handle(event, keys);
  }
  bool Held(Key key) { return keys.Held(key); }

  Keyboard keys;
  TempFile reported;
  TroubleReport troubles = SdlTroubles(reported.file);
  Gamepads pads{troubles};
  size_t pads_before_ = 0;
  std::vector<SDL_Joystick*> plugged_;
};

TEST_F(Pads, ButtonsAndTheDpadAreTheGamesKeys) {
  SDL_Joystick* pad = Plug();
  ASSERT_EQ(pads.count(), pads_before_ + 1) << "the plugged pad was opened";
  struct Case {
    SDL_GameControllerButton button;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
      {SDL_CONTROLLER_BUTTON_A, Key::Space},
      {SDL_CONTROLLER_BUTTON_START, Key::Return},
      {SDL_CONTROLLER_BUTTON_B, std::nullopt},
      {SDL_CONTROLLER_BUTTON_X, std::nullopt},
      {SDL_CONTROLLER_BUTTON_Y, std::nullopt},
      {SDL_CONTROLLER_BUTTON_BACK, std::nullopt},
      {SDL_CONTROLLER_BUTTON_GUIDE, std::nullopt},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, std::nullopt},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, std::nullopt},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, std::nullopt},
  };
  const Key game_keys[] = {Key::Return, Key::Space, Key::Left, Key::Right};
  for (const Case& c : cases) {
    const char* name = SDL_GameControllerGetStringForButton(c.button);
    Button(pad, c.button, true);
    for (Key k : game_keys)
      EXPECT_EQ(Held(k), c.key == k) << name << " down, game key " << static_cast<int>(k);
    Button(pad, c.button, false);
    for (Key k : game_keys)
      EXPECT_FALSE(Held(k)) << name << " up, game key " << static_cast<int>(k);
    if (c.key) {
      EXPECT_TRUE(keys.QueryDown(*c.key)) << name << ": a press is seen after its release";
    }
  }
}

TEST_F(Pads, StartPausesAGameAndIsReturnOnTheTitle) {
  SDL_Joystick* pad = Plug();
  keys.set_start_pauses(true);  // a game is under way
  Button(pad, SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_TRUE(keys.TakePlatformInput().pause);
  EXPECT_FALSE(Held(Key::Return));
  Button(pad, SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_FALSE(keys.QueryDown(Key::Return)) << "the game never sees the Start that paused it";
  keys.set_start_pauses(false);  // the title
  Button(pad, SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FALSE(keys.TakePlatformInput().pause);
  EXPECT_TRUE(Held(Key::Return));
  Button(pad, SDL_CONTROLLER_BUTTON_START, false);
}

TEST_F(Pads, TheLeftStickPastHalfWayIsLeftOrRight) {
  SDL_Joystick* pad = Plug();
  struct Case {
    int16_t x;
    bool left, right;
  };
  const Case cases[] = {
      {0, false, false},     {-16000, false, false}, {16000, false, false}, {-17000, true, false},
      {-32768, true, false}, {17000, false, true},   {32767, false, true},  {-8000, false, false},
      {30000, false, true},  {-30000, true, false},  {0, false, false},
  };
  for (const Case& c : cases) {
    LeftStickX(pad, c.x);
    EXPECT_EQ(Held(Key::Left), c.left) << "stick at " << c.x;
    EXPECT_EQ(Held(Key::Right), c.right) << "stick at " << c.x;
  }
  // The other axes move nothing.
  for (const auto axis :
       {SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_TRIGGERLEFT}) {
    SDL_JoystickSetVirtualAxis(pad, axis, -30000);
    Pump();
    SDL_JoystickSetVirtualAxis(pad, axis, 30000);
    Pump();
    EXPECT_FALSE(Held(Key::Left) || Held(Key::Right)) << SDL_GameControllerGetStringForAxis(axis);
  }
}

TEST_F(Pads, AKeyIsHeldWhileAnythingHoldsIt) {
  SDL_Joystick* first = Plug();
  SDL_Joystick* second = Plug();
  ASSERT_EQ(pads.count(), pads_before_ + 2);
  // The D-pad and the stick of one pad.
  Button(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  LeftStickX(first, -30000);
  Button(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  EXPECT_TRUE(Held(Key::Left)) << "the stick still holds it";
  LeftStickX(first, 0);
  EXPECT_FALSE(Held(Key::Left));
  // Two pads.
  Button(first, SDL_CONTROLLER_BUTTON_A, true);
  Button(second, SDL_CONTROLLER_BUTTON_A, true);
  Button(first, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(Held(Key::Space)) << "the second pad still holds it";
  Button(second, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_FALSE(Held(Key::Space));
  // A pad and the keyboard.
  keys.Physical(PhysicalKey::Right, true);
  Button(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  Button(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_TRUE(Held(Key::Right)) << "the keyboard still holds it";
  Button(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  keys.Physical(PhysicalKey::Right, false);
  EXPECT_TRUE(Held(Key::Right)) << "the pad still holds it";
  Button(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_FALSE(Held(Key::Right));
}

TEST_F(Pads, APadUnpluggedLetsGoOfWhatItHeld) {
  SDL_Joystick* first = Plug();
  SDL_Joystick* second = Plug();
  Button(first, SDL_CONTROLLER_BUTTON_START, true);
  LeftStickX(first, 30000);
  Button(second, SDL_CONTROLLER_BUTTON_A, true);
  ASSERT_TRUE(Held(Key::Return) && Held(Key::Right) && Held(Key::Space));
  Unplug(first);
  EXPECT_EQ(pads.count(), pads_before_ + 1);
  EXPECT_FALSE(Held(Key::Return));
  EXPECT_FALSE(Held(Key::Right));
  EXPECT_TRUE(Held(Key::Space)) << "the other pad's button is still down";
  Unplug(second);
  EXPECT_EQ(pads.count(), pads_before_);
  EXPECT_FALSE(Held(Key::Space));
  // Plugged in again, a pad plays as before.
  SDL_Joystick* again = Plug();
  Button(again, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_TRUE(Held(Key::Left));
}

TEST_F(Pads, AfterTheFocusIsLostTheNextPressCounts) {
  SDL_Joystick* pad = Plug();
  Button(pad, SDL_CONTROLLER_BUTTON_A, true);
  // What the window does when it loses the focus; the pad's button stays down meanwhile.
  keys.ReleaseAll();
  pads.ForgetHeld();
  EXPECT_FALSE(Held(Key::Space));
  Button(pad, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_FALSE(Held(Key::Space));
  Button(pad, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Held(Key::Space)) << "a new press after the focus came back";
}

TEST_F(Pads, APadThatWillNotOpenIsSaidOnceAndTheOthersPlayOn) {
  SDL_Joystick* pad = Plug();
  Button(pad, SDL_CONTROLLER_BUTTON_A, true);
  // SDL says a pad came at a device index that has none by the time it is opened.
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  added.cdevice.which = SDL_NumJoysticks() + 40;
  pads.Handle(added, keys);
  pads.Handle(added, keys);
  EXPECT_EQ(pads.count(), pads_before_ + 1);
  const std::string text = reported.Text();
  EXPECT_EQ(text.rfind("vorlimba: a gamepad was plugged in but cannot be opened", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_TRUE(Held(Key::Space)) << "the pad that opened still holds its button";
  Button(pad, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_FALSE(Held(Key::Space));
}

}  // namespace
}  // namespace vorlimba
