// The platform core: OR blits, key records, the timer, the present throttle, the random
// sequence, the number conversions and the gauge lines.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "pictures/image.h"
#include "pictures/pictures.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/playfield.h"
#include "platform/random.h"
#include "platform/timing.h"
#include "platform/virtual/virtual_backend.h"

namespace vorlimba {
namespace {

Image Filled(int w, int h, Rgb colour) {
  Image image(w, h);
  for (Rgb& p : image.pixels)
    p = colour;
  return image;
}

// Columns of `image` in row `y` that are not black.
std::vector<int> LitColumns(const Image& image, int y) {
  std::vector<int> columns;
  for (int x = 0; x < image.width; ++x) {
    if (image.At(x, y) != 0) columns.push_back(x);
  }
  return columns;
}

TEST(BlitOr, CombinesEachChannelByOr) {
  Image dst = Filled(4, 4, MakeRgb(175, 95, 255));
  const Image src = Filled(2, 2, MakeRgb(255, 255, 0));
  BlitOrInto(dst, 1, 1, 2, 2, src, 0, 0);
  EXPECT_EQ(dst.At(1, 1), kWhite);  // yellow over violet
  EXPECT_EQ(dst.At(0, 0), MakeRgb(175, 95, 255));
  EXPECT_EQ(dst.At(3, 3), MakeRgb(175, 95, 255));
}

TEST(BlitOr, BlackIsTransparentAndRepeatingChangesNothing) {
  Image src(3, 1);
  src.At(1, 0) = MakeRgb(0, 255, 0);
  Image once = Filled(3, 1, MakeRgb(12, 0, 34));
  BlitOrInto(once, 0, 0, 3, 1, src, 0, 0);
  Image twice = once;
  BlitOrInto(twice, 0, 0, 3, 1, src, 0, 0);
  EXPECT_EQ(once.At(0, 0), MakeRgb(12, 0, 34));
  EXPECT_EQ(once.At(1, 0), MakeRgb(12, 255, 34));
  EXPECT_EQ(twice.pixels, once.pixels);
}

// A copy of a 9 x 6 rectangle of a 12 x 8 picture (whose pixel (x, y) holds a value unique to
// it) into the 180 x 180 playfield, with what the playfield must then hold worked out pixel by
// pixel: every pixel of the rectangle that lies inside both pictures lands, and nothing else.
struct ClipCase {
  const char* name;
  int dx, dy;  // where the rectangle goes on the playfield
  int sx, sy;  // where it starts in the source picture
  int landed;  // how many pixels land
};

void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.name;
}

class BlitClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BlitClipping, CopiesExactlyThePixelsInsideBothPictures) {
  const ClipCase& c = GetParam();
  constexpr int kW = 9, kH = 6;
  Image source(12, 8);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x)
      source.At(x, y) = static_cast<Rgb>(0x10000 + y * 0x100 + x);
  }
  Image field(kPlayfieldSize, kPlayfieldSize);
  BlitOrInto(field, c.dx, c.dy, kW, kH, source, c.sx, c.sy);

  int landed = 0;
  for (int y = 0; y < kPlayfieldSize; ++y) {
    for (int x = 0; x < kPlayfieldSize; ++x) {
      const int rx = x - c.dx, ry = y - c.dy;  // the pixel's place in the rectangle
      const bool in_rectangle = rx >= 0 && ry >= 0 && rx < kW && ry < kH;
      const bool in_source = source.Contains(c.sx + rx, c.sy + ry);
      const Rgb expected = in_rectangle && in_source ? source.At(c.sx + rx, c.sy + ry) : 0;
      ASSERT_EQ(field.At(x, y), expected) << "at (" << x << ", " << y << ")";
      landed += expected != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(landed, c.landed);
}

INSTANTIATE_TEST_SUITE_P(EdgesAndCorners, BlitClipping,
                         ::testing::Values(ClipCase{"inside", 50, 60, 0, 0, 54},
                                           ClipCase{"left_edge", -3, 10, 0, 0, 36},
                                           ClipCase{"right_edge", 176, 10, 0, 0, 24},
                                           ClipCase{"top_edge", 0, -4, 0, 0, 18},
                                           ClipCase{"bottom_edge", 0, 177, 0, 0, 27},
                                           ClipCase{"top_left_corner", -3, -4, 0, 0, 12},
                                           ClipCase{"top_right_corner", 176, -4, 0, 0, 8},
                                           ClipCase{"bottom_left_corner", -3, 177, 0, 0, 18},
                                           ClipCase{"bottom_right_corner", 176, 177, 0, 0, 12},
                                           ClipCase{"past_the_left_edge", -9, 10, 0, 0, 0},
                                           ClipCase{"past_the_right_edge", 180, 10, 0, 0, 0},
                                           ClipCase{"past_the_top_edge", 10, -6, 0, 0, 0},
                                           ClipCase{"past_the_bottom_edge", 10, 180, 0, 0, 0},
                                           ClipCase{"far_past_every_edge", -30000, 30000, 0, 0, 0},
                                           ClipCase{"past_the_source_corner", 10, 10, 6, 4, 24},
                                           ClipCase{"before_the_source_corner", 10, 10, -2, -1, 35},
                                           ClipCase{"outside_the_source", 10, 10, 12, 0, 0},
                                           ClipCase{"both_clipped_at_once", 176, -4, 6, 0, 8}),
                         [](const ::testing::TestParamInfo<ClipCase>& tested) {
                           return std::string(tested.param.name);
                         });

TEST(BlitOr, ClipsTheSourceRectangleToItsPicture) {
  const Image src = Filled(4, 4, MakeRgb(1, 2, 3));
  Image field(8, 8);
  BlitOrInto(field, 0, 0, 8, 8, src, 2, 2);  // reaches past the source's corner
  EXPECT_EQ(field.At(1, 1), MakeRgb(1, 2, 3));
  EXPECT_EQ(field.At(2, 2), 0u);
}

TEST(Keys, StateWordQueries) {
  Keyboard keys;
  // A tap between two queries: seen once by KeyDown, never by KeyHeld.
  keys.Tap(Key::Space);
  EXPECT_FALSE(keys.QueryHeld(Key::Space));
  keys.Tap(Key::Left);
  EXPECT_TRUE(keys.QueryDown(Key::Left));
  EXPECT_FALSE(keys.QueryDown(Key::Left));
  // A held key answers both queries for as long as it is held.
  keys.Press(Key::Right);
  EXPECT_TRUE(keys.QueryHeld(Key::Right));
  EXPECT_TRUE(keys.QueryDown(Key::Right));
  EXPECT_TRUE(keys.QueryHeld(Key::Right));
  // Released, the record of its press is gone after the first query, even an ignored one.
  keys.Press(Key::Return);
  keys.Release(Key::Return);
  keys.QueryDown(Key::Return);
  EXPECT_FALSE(keys.QueryDown(Key::Return));
  // Losing the focus lets go of every key.
  keys.Press(Key::Left);
  keys.ReleaseAll();
  keys.QueryDown(Key::Left);
  EXPECT_FALSE(keys.QueryHeld(Key::Left));
  EXPECT_FALSE(keys.QueryDown(Key::Left));
}

TEST(Keys, ReturnIsHeldWhileEitherOfItsTwoKeysIs) {
  Keyboard keys;
  keys.Physical(PhysicalKey::Return, true);
  keys.Physical(PhysicalKey::KeypadEnter, true);
  keys.Physical(PhysicalKey::Return, false);
  EXPECT_TRUE(keys.QueryHeld(Key::Return)) << "keypad Enter still holds it";
  keys.Physical(PhysicalKey::KeypadEnter, false);
  EXPECT_FALSE(keys.QueryHeld(Key::Return));
  // An auto-repeat is another "went down"; the other keys stand for one game key each.
  keys.Physical(PhysicalKey::Space, true);
  EXPECT_TRUE(keys.QueryDown(Key::Space));
  keys.Physical(PhysicalKey::Space, true);
  keys.Physical(PhysicalKey::Space, false);
  EXPECT_TRUE(keys.QueryDown(Key::Space)) << "the repeat was recorded";
  EXPECT_FALSE(keys.QueryDown(Key::Space));
  // After a focus loss, a key-up of one Return key leaves the other's later press alone.
  keys.Physical(PhysicalKey::Return, true);
  keys.ReleaseAll();
  keys.Physical(PhysicalKey::KeypadEnter, true);
  keys.Physical(PhysicalKey::Return, false);
  EXPECT_TRUE(keys.QueryHeld(Key::Return));
}

TEST(Keys, APadAndTheKeyboardHoldAGameKeyEachOnItsOwn) {
  struct Case {
    PhysicalKey keyboard, pad;
    Key game;
  };
  const Case cases[] = {
      {PhysicalKey::Left, PhysicalKey::PadLeft, Key::Left},
      {PhysicalKey::Right, PhysicalKey::PadRight, Key::Right},
      {PhysicalKey::Space, PhysicalKey::PadFire, Key::Space},
      {PhysicalKey::Return, PhysicalKey::PadStart, Key::Return},
  };
  for (const Case& c : cases) {
    Keyboard keys;
    keys.Physical(c.keyboard, true);
    keys.Physical(c.pad, true);
    keys.Physical(c.pad, false);
    EXPECT_TRUE(keys.QueryHeld(c.game)) << "the keyboard still holds it";
    keys.Physical(c.pad, true);
    keys.Physical(c.keyboard, false);
    EXPECT_TRUE(keys.QueryHeld(c.game)) << "the pad still holds it";
    keys.Physical(c.pad, false);
    EXPECT_FALSE(keys.QueryHeld(c.game));
    // A pad's press between two queries is seen once, as a keyboard's is.
    keys.Physical(c.pad, true);
    keys.Physical(c.pad, false);
    EXPECT_TRUE(keys.QueryDown(c.game));
    EXPECT_FALSE(keys.QueryDown(c.game));
    // Losing the focus lets go of the pad's keys too.
    keys.Physical(c.pad, true);
    keys.ReleaseAll();
    EXPECT_FALSE(keys.QueryHeld(c.game));
  }
}

TEST(Timer, TicksOncePerSecondAndAtMostOncePerPump) {
  SecondTimer timer;
  timer.Start(0);
  EXPECT_FALSE(timer.Poll(999));
  EXPECT_TRUE(timer.Poll(1000));
  EXPECT_FALSE(timer.Poll(1500));
  // A 2.5-second gap gives one tick, and the next still falls on the original phase.
  EXPECT_TRUE(timer.Poll(4500));
  EXPECT_FALSE(timer.Poll(4999));
  EXPECT_TRUE(timer.Poll(5000));
}

TEST(Timer, KeepsItsPhaseAcrossTheClockWrap) {
  SecondTimer timer;
  timer.Start(4294967000u);
  EXPECT_FALSE(timer.Poll(4294967295u));
  EXPECT_FALSE(timer.Poll(703));
  EXPECT_TRUE(timer.Poll(704));  // 4294967000 + 1000, modulo 2^32
}

TEST(PresentThrottle, HoldsFramesSixteenMillisecondsApart) {
  PresentThrottle throttle;
  throttle.Presented(4294967290u);
  EXPECT_EQ(throttle.WaitBefore(4294967290u), 16u);
  EXPECT_EQ(throttle.WaitBefore(4u), 6u);  // 10 ms later, across the wrap
  EXPECT_EQ(throttle.WaitBefore(10u), 0u);
  EXPECT_EQ(throttle.WaitBefore(40u), 0u);
}

TEST(WakeMargin, FollowsALateTimerAtOnceAndForgetsItSlowly) {
  WakeMargin margin;
  EXPECT_EQ(margin.us(), 0);  // a timer is on time until it shows otherwise
  margin.Woke(-30);           // early, as a timer that rounds down is
  EXPECT_EQ(margin.us(), 0);
  margin.Woke(1200);  // a wake 1.2 ms late: the next sleep asks that much sooner
  EXPECT_EQ(margin.us(), 1200);
  margin.Woke(1100);  // a little less late: the margin shrinks a thirty-second of the way
  EXPECT_EQ(margin.us(), 1196);
  margin.Woke(1500);  // later again: followed at once
  EXPECT_EQ(margin.us(), 1500);
  // Wakes on time again: the margin goes down to nothing within a few seconds of frames.
  int wakes = 0;
  while (margin.us() > 0 && wakes < 1000) {
    margin.Woke(0);
    ++wakes;
  }
  EXPECT_EQ(margin.us(), 0);
  EXPECT_GT(wakes, 32);   // not at once: one on-time wake is no proof
  EXPECT_LT(wakes, 400);  // nor never
  // A wake that was held up for long (a busy machine) is no measure of the timer: the margin
  // stays a few milliseconds at most, and so does the time spent waiting out the rest.
  margin.Woke(250'000);
  EXPECT_EQ(margin.us(), WakeMargin::kMaxUs);
}

TEST(Rnd01, IsTheFixedPcg32Sequence) {
  Pcg32 rng;
  EXPECT_EQ(rng.Next(), 0x152ca78du);
  EXPECT_EQ(rng.Next(), 0x027c6003u);
  EXPECT_EQ(rng.Next(), 0xcb07bbf3u);
  Pcg32 fresh;
  EXPECT_FLOAT_EQ(fresh.Next01(), 0.0827125907f);
  EXPECT_FLOAT_EQ(fresh.Next01(), 0.00971031189f);
  EXPECT_FLOAT_EQ(fresh.Next01(), 0.793086708f);
  EXPECT_LT(Pcg32::ToUnit(0xffffffffu), 1.0f);
  EXPECT_EQ(Pcg32::ToUnit(0), 0.0f);
}

TEST(NumberConversions, RoundHalvesToEvenAndFloorDown) {
  struct Case {
    double value;
    int16_t rounded, floored;
  };
  for (const Case& c : std::vector<Case>{{0.5, 0, 0},
                                         {1.5, 2, 1},
                                         {2.5, 2, 2},
                                         {4.5, 4, 4},
                                         {4.500001, 5, 4},
                                         {19.999, 20, 19},
                                         {-0.5, 0, -1}}) {
    EXPECT_EQ(RoundToInt16(c.value), c.rounded) << c.value;
    EXPECT_EQ(RoundToInt32(c.value), c.rounded) << c.value;
    EXPECT_EQ(FloorToInt16(c.value), c.floored) << c.value;
  }
}

// Values far outside 16 bits never come from the game; if one did, it would be a fault, caught
// in debug builds and held to the nearest bound otherwise.
TEST(NumberConversions, OutOfRangeValuesSaturateOrAreCaught) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int16_t expected;
  };
  const Case cases[] = {{1e9, 32767},     {-1e9, -32768},     {kInf, 32767},    {-kInf, -32768},
                        {32767.6, 32767}, {-32768.6, -32768}, {std::nan(""), 0}};
  for (const Case& c : cases) {
#ifdef NDEBUG
    EXPECT_EQ(RoundToInt16(c.value), c.expected) << c.value;
    EXPECT_EQ(FloorToInt16(c.value + 0.5), c.expected) << c.value;
#else
    EXPECT_DEATH(RoundToInt16(c.value), "out of range") << c.value;
#endif
  }
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(FloorToInt16(-32767.5), -32768);
#ifdef NDEBUG
  EXPECT_EQ(RoundToInt32(1e300), std::numeric_limits<int32_t>::max());
#endif
}

// The gauge bar for a given energy: which columns of row 8 it lights.
std::pair<int, int> GaugeSpan(float x2) {
  Image frame(kPlayfieldSize, kPlayfieldSize);
  Line sen{8, 8, x2, 9, 2, MakeRgb(255, 128, 128), true};
  sen.DrawInto(frame);
  const std::vector<int> row8 = LitColumns(frame, 8);
  return {row8.front(), row8.back()};
}

TEST(Gauge, BarRunsFromEightToEightPlusEnergy) {
  EXPECT_EQ(GaugeSpan(8 + 170), std::make_pair(8, 178));
  EXPECT_EQ(GaugeSpan(8 + 1).first, 8);
  EXPECT_LE(GaugeSpan(8 + 1).second, 9);
}

TEST(Gauge, DotIsAboutTenPixelsAcrossAndHiddenLinesDrawNothing) {
  Image frame(kPlayfieldSize, kPlayfieldSize);
  Gauge gauge;
  gauge.moto.DrawInto(frame);
  EXPECT_TRUE(LitColumns(frame, 8).empty());
  gauge.moto.visible = true;
  gauge.moto.DrawInto(frame);
  const std::vector<int> row = LitColumns(frame, 8);
  EXPECT_GE(row.size(), 9u);
  EXPECT_LE(row.size(), 11u);
  EXPECT_EQ(frame.At(8, 8), MakeRgb(192, 0, 0));
}

// A platform core on the virtual backend, installed as the one the operations act on.
class PlayfieldTest : public ::testing::Test {
 protected:
  PlayfieldTest() { InstallCore(core_); }

  VirtualBackend backend_{0, {}, 0};
  Core core_{backend_, nullptr};
};

TEST_F(PlayfieldTest, ClearResetsTheDrawsAndTheTextPosition) {
  SetTextX(40);
  PrintLine("");
  BlitOr(1, 2, 3, 4, Picture::PicAllChar, 5, 6);
  const Playfield& field = core_.playfield();
  EXPECT_EQ(field.texts().size(), 1u);
  EXPECT_EQ(field.texts()[0].x, 40);
  EXPECT_EQ(field.text_x(), 0);
  EXPECT_GT(field.text_y(), 0);
  ASSERT_EQ(field.draws().size(), 1u);
  ClearPlayfield();
  EXPECT_TRUE(field.draws().empty());
  EXPECT_TRUE(field.texts().empty());
  EXPECT_EQ(field.text_y(), 0);
}

TEST_F(PlayfieldTest, ImageShowsTheAtlasExactlyAsStored) {
  const Image& atlas = PictureImage(Picture::PicAllChar);
  BlitOr(0, 0, 61, 45, Picture::PicAllChar, 42, 0);
  const Image& field = core_.playfield().image();
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 61; ++x)
      ASSERT_EQ(field.At(x, y), atlas.At(42 + x, y));
  }
  ClearPlayfield();
  for (Rgb p : core_.playfield().image().pixels)
    ASSERT_EQ(p, 0u);
}

// The picture of a frame composed straight into somebody else's pixels (a window's texture,
// whose rows may lie further apart than the playfield is wide) is the simulator's picture.
TEST_F(PlayfieldTest, ComposedIntoOtherPixelsIsTheSamePicture) {
  BlitOr(0, 0, 180, 180, Picture::PicTitle, 0, 0);
  BlitOr(-3, 170, 9, 6, Picture::PicAllChar, 0, 0);  // cut off at the left edge
  SetTextX(12.5f);
  SetTextColor(MakeRgb(0, 255, 255));
  PrintLine("Wg");
  core_.gauge().sen = {8, 8, 120, 9, 2, MakeRgb(255, 128, 128), true};
  core_.gauge().moto.visible = true;
  const Image& want = core_.ComposedFrame();

  constexpr size_t kStride = 192;
  constexpr Rgb kPadding = 0xABCDEF;
  std::vector<Rgb> texture(kStride * kPlayfieldSize, kPadding);
  core_.ComposeFrameInto({texture.data(), kPlayfieldSize, kPlayfieldSize, kStride});
  for (int y = 0; y < kPlayfieldSize; ++y) {
    const Rgb* row = texture.data() + static_cast<size_t>(y) * kStride;
    for (int x = 0; x < kPlayfieldSize; ++x)
      ASSERT_EQ(row[x], want.At(x, y)) << "at " << x << ", " << y;
    for (size_t x = kPlayfieldSize; x < kStride; ++x)
      ASSERT_EQ(row[x], kPadding) << "past the end of row " << y;
  }
}

// The record of the frame on screen: the same calls and gauge again are the same frame (the
// title, drawn anew sixty times a second); any change of what was drawn, in which order, or of
// the gauge is a new frame.
// The title sleeps once two pumps in a row showed nothing new; anything new wakes it, a frame
// shown early counting for the pump after it.
TEST(StillPicture, RepeatsOnceTwoPumpsShowedNothingNew) {
  enum Step { Early, EarlySame, New, Same, OverlayChanged };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool repeating;
  };
  const Case cases[] = {
      {"nothing shown yet", {}, false},
      {"one pump the same", {New, Same}, false},
      {"two pumps the same", {New, Same, Same}, true},
      {"and more", {Same, Same, Same, Same}, true},
      {"a new picture after them", {Same, Same, New}, false},
      {"a new early frame, its pump the same", {Same, Same, Early, Same}, false},
      {"the early frame counts once", {Early, Same, Same, Same}, true},
      {"early frames the same", {EarlySame, Same, EarlySame, Same}, true},
      {"the overlay changed", {Same, Same, OverlayChanged}, false},
      {"and stood still again", {Same, Same, OverlayChanged, Same, Same}, true},
  };
  for (const Case& c : cases) {
    StillPicture still;
    for (Step step : c.steps) {
      switch (step) {
        case Early:
        case EarlySame:
          still.ShownEarly(step == Early);
          break;
        case New:
        case Same:
          still.Presented(step == New);
          break;
        case OverlayChanged:
          still.Changed();
          break;
      }
    }
    EXPECT_EQ(still.repeating(), c.repeating) << c.what;
  }
}

TEST_F(PlayfieldTest, ShownFrameTellsEveryChangeOfTheCallsOrTheGauge) {
  const auto draw = [](Core& core) {
    Playfield& field = core.playfield();
    field.Clear();
    field.BlitOr(90, 170, 9, 6, Picture::PicAllChar, 0, 0);
    field.SetTextX(40);
    field.SetTextColor(kWhite);
    field.PrintLine("STAGE");
    field.BlitOr(10, 20, 9, 6, Picture::PicAllChar, 10, 0);
    core.gauge() = Gauge{};
    core.gauge().sen = {8, 8, 100, 9, 2, MakeRgb(255, 128, 128), true};
  };
  struct Change {
    const char* what;
    void (*apply)(Core& core);
  };
  const Change changes[] = {
      {"an empty draw more",
       [](Core& c) { c.playfield().BlitOr(0, 0, 0, 0, Picture::PicAllChar, 0, 0); }},
      {"a draw more",
       [](Core& c) { c.playfield().BlitOr(11, 20, 9, 6, Picture::PicAllChar, 10, 0); }},
      {"a line more", [](Core& c) { c.playfield().PrintLine(""); }},
      {"the bar shorter", [](Core& c) { c.gauge().sen.x2 = 99; }},
      {"the dot shown", [](Core& c) { c.gauge().moto.visible = true; }},
      {"the bar hidden", [](Core& c) { c.gauge().sen.visible = false; }},
  };
  ShownFrame shown;
  draw(core_);
  EXPECT_FALSE(shown.Same(core_.playfield(), core_.gauge())) << "nothing was shown yet";
  shown.Record(core_.playfield(), core_.gauge());
  draw(core_);
  EXPECT_TRUE(shown.Same(core_.playfield(), core_.gauge()));
  for (const Change& change : changes) {
    draw(core_);
    change.apply(core_);
    EXPECT_FALSE(shown.Same(core_.playfield(), core_.gauge())) << change.what;
  }

  // The same calls with the text before the draw it followed, or in another colour.
  Playfield& field = core_.playfield();
  draw(core_);
  field.Clear();
  field.BlitOr(90, 170, 9, 6, Picture::PicAllChar, 0, 0);
  field.BlitOr(10, 20, 9, 6, Picture::PicAllChar, 10, 0);
  field.SetTextX(40);
  field.PrintLine("STAGE");
  EXPECT_FALSE(shown.Same(field, core_.gauge())) << "the text drawn last";
  draw(core_);
  field.Clear();
  field.BlitOr(90, 170, 9, 6, Picture::PicAllChar, 0, 0);
  field.SetTextX(40);
  field.SetTextColor(MakeRgb(255, 0, 0));
  field.PrintLine("STAGE");
  field.BlitOr(10, 20, 9, 6, Picture::PicAllChar, 10, 0);
  EXPECT_FALSE(shown.Same(field, core_.gauge())) << "the text in red";
}

}  // namespace
}  // namespace vorlimba
