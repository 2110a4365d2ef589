// The scaling of frames into a window's pixels: where the playfield goes, each pixel an N x N
// square, and only the rows that differ from those the window shows.
#include "platform/window/scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/playfield.h"

namespace vorlimba {
namespace {

TEST(Viewport, LargestWholeFactorCentred) {
  struct Case {
    int out_w, out_h;
    Viewport want;
    bool fits;
  };
  const Case cases[] = {
      {180, 180, {0, 0, 1}, true},      // an ordinary display: one pixel per pixel
      {360, 360, {0, 0, 2}, true},      // twice as dense: each pixel a 2 x 2 square
      {540, 540, {0, 0, 3}, true},      // three times
      {359, 359, {89, 89, 1}, true},    // not quite twice: stays sharp at 1, centred
      {450, 450, {45, 45, 2}, true},    // two and a half: 2, with a black border
      {540, 400, {90, 20, 2}, true},    // the smaller side decides
      {1920, 1080, {420, 0, 6}, true},  // a wide screen: black on either side
      {100, 100, {0, 0, 1}, false},     // too small (never expected): the top-left shows
      {400, 100, {110, 0, 1}, false},  {0, 0, {0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    const Viewport got = PlayfieldViewport(c.out_w, c.out_h);
    EXPECT_EQ(got, c.want) << c.out_w << " x " << c.out_h << ": got " << got.x << ", " << got.y
                           << " at " << got.factor;
    EXPECT_EQ(Fits(got, c.out_w, c.out_h), c.fits) << c.out_w << " x " << c.out_h;
  }
}

// A frame whose every pixel tells where it is, so a pixel drawn in the wrong place shows.
void FillWithPositions(Scaler& scaler) {
  const PixelView frame = scaler.frame();
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.At(x, y) = MakeRgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x5a);
    }
  }
}

constexpr Rgb kUntouched = 0xdeadbeef;  // not a colour the playfield has (its top byte is set)

TEST(Scaler, EachPixelBecomesASquareAndNothingElseIsWritten) {
  struct Case {
    const char* what;
    int width, height, pitch_pixels;
    Viewport at;
    RowSpan rows;
  };
  const Case cases[] = {
      {"the whole frame, one to one", 180, 180, 180, {0, 0, 1}, {0, 180}},
      {"three times, centred, rows padded", 600, 560, 610, {30, 10, 3}, {0, 180}},
      {"twice, only rows 7 to 12", 360, 400, 360, {0, 20, 2}, {7, 13}},
      {"five times, the last row alone", 900, 900, 904, {0, 0, 5}, {179, 180}},
      {"no rows", 360, 360, 360, {0, 0, 2}, {40, 40}},
  };
  Scaler scaler;
  FillWithPositions(scaler);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Rgb> window(static_cast<size_t>(c.pitch_pixels) * static_cast<size_t>(c.height),
                            kUntouched);
    ASSERT_TRUE(Fits(c.at, c.width, c.height));
    scaler.Draw(c.rows,
                WindowPixels{window.data(), c.width, c.height,
                             static_cast<size_t>(c.pitch_pixels) * sizeof(Rgb)},
                c.at);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.pitch_pixels; ++x) {
        const int px = x - c.at.x;
        const int py = y - c.at.y;
        const bool inside = px >= 0 && py >= 0 && px < c.at.size() && py < c.at.size() &&
                            py / c.at.factor >= c.rows.first && py / c.at.factor < c.rows.last;
        const Rgb want = inside ? MakeRgb(static_cast<uint8_t>(px / c.at.factor),
                                          static_cast<uint8_t>(py / c.at.factor), 0x5a)
                                : kUntouched;
        const Rgb got = window[static_cast<size_t>(y * c.pitch_pixels + x)];
        if (got != want && ++wrong <= 3) {
          ADD_FAILURE() << "window pixel " << x << ", " << y << " is " << std::hex << got
                        << ", not " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Scaler, DrawsOnlyTheRowsThatDifferFromTheOnesMarkedDrawn) {
  Scaler scaler;
  // A new window holds nothing of ours: everything is drawn, whatever the frame.
  EXPECT_EQ(scaler.RowsToDraw(/*whole=*/true), (RowSpan{0, kPlayfieldSize}));
  // The frame is the black one the window is taken to show: nothing to send.
  EXPECT_TRUE(scaler.RowsToDraw(/*whole=*/false).empty());

  // Two changes: everything between them is sent, in one span.
  scaler.frame().At(3, 20) = kWhite;
  scaler.frame().At(170, 99) = kWhite;
  EXPECT_EQ(scaler.RowsToDraw(false), (RowSpan{20, 100}));
  EXPECT_EQ(scaler.RowsToDraw(true), (RowSpan{0, kPlayfieldSize}));

  // A redraw that failed marks nothing: the same rows are due again.
  EXPECT_EQ(scaler.RowsToDraw(false), (RowSpan{20, 100}));
  scaler.MarkDrawn(RowSpan{20, 100});
  EXPECT_TRUE(scaler.RowsToDraw(false).empty());

  // Going back to the picture before sends those rows again; rows marked drawn only in part
  // leave the rest due.
  scaler.frame().At(3, 20) = 0;
  scaler.frame().At(170, 99) = 0;
  scaler.frame().At(0, 0) = kWhite;
  EXPECT_EQ(scaler.RowsToDraw(false), (RowSpan{0, 100}));
  scaler.MarkDrawn(RowSpan{0, 50});
  EXPECT_EQ(scaler.RowsToDraw(false), (RowSpan{99, 100}));
  scaler.MarkDrawn(RowSpan{0, kPlayfieldSize});
  EXPECT_TRUE(scaler.RowsToDraw(false).empty());
}

}  // namespace
}  // namespace vorlimba
