// The playfield's font: a proportional sans-serif face with the full-width corner brackets,
// rasterised at 12 px without anti-aliasing and baked into the program as data.
#pragma once

#include <string_view>

#include "pictures/image.h"
#include "pictures/picture.h"

namespace vorlimba {

// Width in pixels that `text` (UTF-8) takes: the sum of its glyphs' advances; 0 for "".
float FontTextWidth(std::string_view text);
// The font's own line height at 12 px.
int FontLineHeight();
// Sets the pixels of the glyphs of `text` to `colour`, the text's top-left corner at (x, y);
// every other pixel is left as it is. Pixels outside `image` are skipped.
void DrawText(const PixelView& image, int x, int y, std::string_view text, Rgb colour);
inline void DrawText(Image& image, int x, int y, std::string_view text, Rgb colour) {
  DrawText(image.View(), x, y, text, colour);
}

}  // namespace vorlimba
