// The window's own keys, alike in every window: the factor steps by one between 1 and the
// largest that fits, a window already too large may only shrink, full screen ignores the size
// keys, and the full-screen key switches whatever the size.
#include <gtest/gtest.h>

#include <optional>

#include "platform/window/window_size.h"

namespace vorlimba {
namespace {

TEST(WindowKeys, StepTheFactorWithinWhatFitsAndSwitchFullScreen) {
  struct Case {
    const char* what;
    WindowKey key;
    WindowChoice now;
    int largest;
    std::optional<WindowChoice> want;
  };
  const WindowKey grow = WindowKey::Grow, shrink = WindowKey::Shrink;
  const WindowKey full = WindowKey::ToggleFullScreen;
  const Case cases[] = {
      {"grows by one", grow, {2, false}, 5, WindowChoice{3, false}},
      {"grows up to what fits", grow, {4, false}, 5, WindowChoice{5, false}},
      {"grows no further than fits", grow, {5, false}, 5, std::nullopt},
      {"shrinks by one", shrink, {3, false}, 5, WindowChoice{2, false}},
      {"shrinks no smaller than 1", shrink, {1, false}, 5, std::nullopt},
      {"too large already: never grows", grow, {6, false}, 4, std::nullopt},
      {"too large already: shrinks by one", shrink, {6, false}, 4, WindowChoice{5, false}},
      {"full screen keeps its size on grow", grow, {3, true}, 5, std::nullopt},
      {"full screen keeps its size on shrink", shrink, {3, true}, 5, std::nullopt},
      {"to full screen", full, {3, false}, 5, WindowChoice{3, true}},
      {"back from full screen", full, {3, true}, 5, WindowChoice{3, false}},
  };
  for (const Case& c : cases) {
    int asked = 0;
    const std::optional<WindowChoice> got = AfterWindowKey(c.key, c.now, [&] {
      ++asked;
      return c.largest;
    });
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->scale, c.want->scale) << c.what;
      EXPECT_EQ(got->fullscreen, c.want->fullscreen) << c.what;
    }
    // What fits is asked for only when the size may change: a look at the screen each time.
    EXPECT_EQ(asked, c.key != full && !c.now.fullscreen ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace vorlimba
