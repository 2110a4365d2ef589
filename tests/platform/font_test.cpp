// The playfield font: text widths, the line, and how glyphs are drawn.
#include "pictures/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "pictures/image.h"
#include "platform/platform.h"
#include "platform/playfield.h"

namespace vorlimba {
namespace {

constexpr Rgb kRed = MakeRgb(255, 0, 0);

// The smallest rectangle holding every pixel of `image` that is `colour`.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom inclusive
  int count = 0;
  bool empty() const { return count == 0; }
};

Ink InkOf(const Image& image, Rgb colour, int y0 = 0, int y1 = -1) {
  if (y1 < 0) y1 = image.height;
  Ink ink;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != colour) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.count;
    }
  }
  return ink;
}

TEST(FontWidth, IsTheFontsWholePixelAdvancesAt12Px) {
  // The face's advance widths at 12 px, rounded to whole pixels: i 3.23, W 11.14, space 3.23,
  // and the proportional corner brackets (each three bytes of UTF-8) 6.84 each.
  struct Case {
    const char* text;
    float width;
  };
  const Case cases[] = {
      {"", 0},
      {"i", 3},
      {"W", 11},
      {" ", 3},
      {"「", 7},
      {"」", 7},
      {"iiii", 12},
      {"WWWW", 44},
      // 「 V o r l i m b a 」: 7 + 8 + 7 + 4 + 3 + 3 + 10 + 7 + 7 + 7.
      {"「Vorlimba」", 63},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontTextWidth(c.text), c.width) << c.text;
  }
  // No pair of glyphs is kerned: A and V, which most faces pull together, do not overlap.
  EXPECT_EQ(FontTextWidth("AVAVA"), 3 * FontTextWidth("A") + 2 * FontTextWidth("V"));
}

TEST(FontWidth, AnythingTheFontCannotShowTakesASpace) {
  const float space = FontTextWidth(" ");
  struct Case {
    const char* bytes;  // printed between "a" and "b"
    int spaces;         // how many blanks they read as
  };
  const Case cases[] = {
      {"\xC3\xA9", 1},          // é: well formed, but not in the font
      {"\xE6\x97\xA5", 1},      // 日
      {"\xF0\x9F\x98\x80", 1},  // an emoji, four bytes
      {"\x80", 1},              // a stray continuation byte
      {"\xFF", 1},              // a byte that is never UTF-8
      {"\xE3\x80", 1},          // 「 cut short
      {"\xC0\xAF", 2},          // an overlong '/'
      {"\xED\xA0\x80", 3},      // a surrogate
      {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    const std::string text = std::string("a") + c.bytes + "b";
    const float b_at = FontTextWidth("a") + static_cast<float>(c.spaces) * space;
    EXPECT_EQ(FontTextWidth(text), b_at + FontTextWidth("b")) << testing::PrintToString(text);

    Image image(60, 20);
    DrawText(image, 2, 2, text, kRed);
    Image plain(60, 20);
    DrawText(plain, 2, 2, "a", kRed);
    DrawText(plain, 2 + static_cast<int>(b_at), 2, "b", kRed);
    EXPECT_EQ(image.pixels, plain.pixels) << testing::PrintToString(text);
  }
  // A sequence cut short by the end of the text.
  EXPECT_EQ(FontTextWidth("a\xE3\x80"), FontTextWidth("a") + space);
}

TEST(FontLine, IsTheFontsAscentPlusDescent) {
  // Ascent 1802 and descent 246 units of a 2048 em, at 12 px: 10.6 and 1.4, rounded outward.
  EXPECT_EQ(FontLineHeight(), 13);

  // Every glyph stays within its line, and the baseline lies 11 pixels below the line's top.
  std::string ascii;
  for (char c = 0x20; c < 0x7F; ++c)
    ascii += c;
  Image image(1100, 40);
  DrawText(image, 5, 10, ascii + "「」", kWhite);
  const Ink all = InkOf(image, kWhite);
  EXPECT_GE(all.top, 10);
  EXPECT_LE(all.bottom, 10 + FontLineHeight() - 1);

  Image letters(40, 40);
  DrawText(letters, 5, 10, "E", kWhite);
  EXPECT_EQ(InkOf(letters, kWhite).bottom, 10 + 10);
  DrawText(letters, 15, 10, "g", kRed);  // a descender reaches below the baseline
  EXPECT_GT(InkOf(letters, kRed).bottom, 10 + 10);
}

TEST(FontDrawing, PlacesEachGlyphWhereTheFontPutsIt) {
  // FreeType's one-bit bitmaps of the face at 12 px, as offsets from the pen's top-left corner
  // (the baseline 11 rows down): V starts right at its pen, the brackets sit high and low in
  // their cells, r and g stand on the x-height and g hangs below the baseline.
  struct Case {
    const char* glyph;
    int left, top, right, bottom;  // inclusive
  };
  const Case cases[] = {
      {"V", 0, 2, 6, 10}, {"「", 3, 1, 5, 9}, {"」", 1, 3, 3, 11},
      {"r", 1, 5, 3, 10}, {"g", 1, 5, 5, 12},
  };
  for (const Case& c : cases) {
    // After an "i", whose advance is 3, the glyph's pen is at (13, 20).
    Image image(40, 40);
    DrawText(image, 10, 20, std::string("i") + c.glyph, kWhite);
    DrawText(image, 10, 20, "i", kRed);  // leaves only the glyph white
    const Ink ink = InkOf(image, kWhite);
    EXPECT_EQ(ink.left, 13 + c.left) << c.glyph;
    EXPECT_EQ(ink.top, 20 + c.top) << c.glyph;
    EXPECT_EQ(ink.right, 13 + c.right) << c.glyph;
    EXPECT_EQ(ink.bottom, 20 + c.bottom) << c.glyph;
  }
}

TEST(FontDrawing, SetsOnlyTheGlyphPixels) {
  Image image(80, 20);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<Rgb>(0x102030 + i);
  const Image before = image;
  DrawText(image, 3, 2, "Wag!", kWhite);

  Image on_black(80, 20);
  DrawText(on_black, 3, 2, "Wag!", kRed);
  int lit = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    if (on_black.pixels[i] == kRed) {
      EXPECT_EQ(image.pixels[i], kWhite);
      ++lit;
    } else {
      EXPECT_EQ(image.pixels[i], before.pixels[i]);
    }
  }
  EXPECT_GT(lit, 40);
}

TEST(FontDrawing, ClipsToTheImage) {
  Image whole(60, 60);
  DrawText(whole, 20, 20, "Wg「", kWhite);
  // The same text on a small image: cut by its left and top edges, then by its right and
  // bottom edges.
  for (const auto& [px, py] : {std::pair{-10, -10}, std::pair{-4, -4}, std::pair{8, 3}}) {
    Image part(12, 8);
    DrawText(part, px, py, "Wg「", kWhite);
    int lit = 0;
    for (int y = 0; y < part.height; ++y) {
      for (int x = 0; x < part.width; ++x) {
        ASSERT_EQ(part.At(x, y), whole.At(x + 20 - px, y + 20 - py)) << px << "," << py;
        lit += part.At(x, y) == kWhite;
      }
    }
    EXPECT_GT(lit, 0) << px << "," << py;
  }
  Image far(10, 10);
  DrawText(far, -1000, 5000, "END", kWhite);
  DrawText(far, 1 << 20, -(1 << 20), "END", kWhite);
  EXPECT_TRUE(InkOf(far, kWhite).empty());
}

TEST(FontDrawing, CornerBracketsAreBracketsNotBoxes) {
  // Each bracket is a corner: three corners of its ink's box are lit, the open one is not.
  struct Case {
    const char* glyph;
    bool top_left, top_right, bottom_left, bottom_right;
  };
  const Case cases[] = {
      {"「", true, true, true, false},  // open to the lower right
      {"」", false, true, true, true},  // open to the upper left
  };
  int tops[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    Image image(20, 20);
    DrawText(image, 4, 2, c.glyph, kWhite);
    const Ink ink = InkOf(image, kWhite);
    ASSERT_GT(ink.count, 6) << c.glyph;
    EXPECT_EQ(image.At(ink.left, ink.top) == kWhite, c.top_left) << c.glyph;
    EXPECT_EQ(image.At(ink.right, ink.top) == kWhite, c.top_right) << c.glyph;
    EXPECT_EQ(image.At(ink.left, ink.bottom) == kWhite, c.bottom_left) << c.glyph;
    EXPECT_EQ(image.At(ink.right, ink.bottom) == kWhite, c.bottom_right) << c.glyph;
    tops[i] = ink.top;
  }
  EXPECT_LT(tops[0], tops[1]);  // the opening bracket stands high, the closing one low
}

TEST(FontDrawing, TheBackslashIsTheSlashMirroredNotAYenSign) {
  // A Windows path reads Pictures\Vorlimba: the backslash falls from the top left to the
  // bottom right, one stroke, the slash turned round, as wide as the slash.
  Image slash(20, 20);
  Image backslash(20, 20);
  DrawText(slash, 4, 2, "/", kWhite);
  DrawText(backslash, 4, 2, "\\", kWhite);
  const Ink ink = InkOf(backslash, kWhite);
  ASSERT_EQ(ink.count, InkOf(slash, kWhite).count);
  EXPECT_EQ(backslash.At(ink.left, ink.top), kWhite);
  EXPECT_EQ(backslash.At(ink.right, ink.bottom), kWhite);
  EXPECT_NE(backslash.At(ink.right, ink.top), kWhite);
  EXPECT_NE(backslash.At(ink.left, ink.bottom), kWhite);
  const Ink s = InkOf(slash, kWhite);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(backslash.At(x, y) == kWhite,
                x >= s.left && x <= s.right && slash.At(s.left + s.right - x, y) == kWhite)
          << x << ", " << y;
    }
  }
  EXPECT_EQ(FontTextWidth("\\"), FontTextWidth("/"));
}

TEST(FontLine, AnEmptyLineDrawsNothingAndMovesDownOneLine) {
  Playfield playfield;
  playfield.Clear();
  playfield.SetTextX(90);
  playfield.PrintLine("");
  EXPECT_EQ(playfield.text_x(), 0.0f);
  EXPECT_EQ(playfield.text_y(), static_cast<float>(FontLineHeight()));
  EXPECT_TRUE(InkOf(playfield.image(), kWhite).empty());
  playfield.PrintLine("END");
  EXPECT_EQ(playfield.text_y(), 2.0f * static_cast<float>(FontLineHeight()));
  const Ink end = InkOf(playfield.image(), kWhite);
  EXPECT_GE(end.top, FontLineHeight());
  EXPECT_LT(end.bottom, 2 * FontLineHeight());
}

}  // namespace
}  // namespace vorlimba
