// The playfield's font, drawn from the glyphs baked into font_glyphs.cpp.
//
// Text is UTF-8. Each glyph has a whole-pixel advance and a one-bit bitmap placed relative to
// the pen's top-left corner; glyphs are drawn one after another at whole-pixel pens. A
// character the font lacks, or a byte sequence that is not UTF-8, takes the room of a space
// and draws nothing.
#include "pictures/font.h"

#include <algorithm>
#include <cstdint>

#include "pictures/utf8.h"

namespace vorlimba {

namespace font_data {
extern const int kLineHeight;
extern const int kGlyphCount;
extern const int32_t kGlyphTable[][7];
extern const uint16_t kGlyphRows[];
}  // namespace font_data

namespace {

// The columns of a glyph's row in font_data::kGlyphTable.
enum Column { kCodepoint, kAdvance, kLeft, kTop, kWidth, kHeight, kFirstRow };

constexpr char32_t kSpace = U' ';

const int32_t* FindGlyph(char32_t codepoint) {
  const int32_t(*first)[7] = font_data::kGlyphTable;
  const int32_t(*last)[7] = first + font_data::kGlyphCount;
  const auto* found =
      std::lower_bound(first, last, codepoint, [](const int32_t(&glyph)[7], char32_t cp) {
        return static_cast<char32_t>(glyph[kCodepoint]) < cp;
      });
  if (found == last || static_cast<char32_t>((*found)[kCodepoint]) != codepoint) return nullptr;
  return *found;
}

// The glyph that stands in for anything the font cannot show: the space.
const int32_t* Blank() {
  static const int32_t* const blank = FindGlyph(kSpace);
  return blank;
}

const int32_t* GlyphFor(char32_t codepoint) {
  const int32_t* glyph = FindGlyph(codepoint);
  return glyph ? glyph : Blank();
}

// Calls `visit(glyph)` for every character of `text`, in order.
template <typename Visit>
void ForEachGlyph(std::string_view text, Visit visit) {
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextUtf8Char(text, pos);
    visit(c == kNotAChar ? Blank() : GlyphFor(c));
  }
}

}  // namespace

float FontTextWidth(std::string_view text) {
  int width = 0;
  ForEachGlyph(text, [&](const int32_t* glyph) { width += glyph[kAdvance]; });
  return static_cast<float>(width);
}

int FontLineHeight() {
  return font_data::kLineHeight;
}

void DrawText(const PixelView& image, int x, int y, std::string_view text, Rgb colour) {
  int pen = x;
  ForEachGlyph(text, [&](const int32_t* glyph) {
    const int left = pen + glyph[kLeft];
    const int top = y + glyph[kTop];
    const uint16_t* rows = font_data::kGlyphRows + glyph[kFirstRow];
    for (int row = 0; row < glyph[kHeight]; ++row) {
      for (int col = 0; col < glyph[kWidth]; ++col) {
        // The row's most significant bit is the glyph's leftmost pixel.
        if (((rows[row] << col) & 0x8000) == 0) continue;
        if (image.Contains(left + col, top + row)) image.At(left + col, top + row) = colour;
      }
    }
    pen += glyph[kAdvance];
  });
}

}  // namespace vorlimba
