// A plain RGB picture: the playfield, the pictures sprites come from, and composed frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vorlimba {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top, 0xRRGGBB

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// ORs the w x h rectangle of `src` at (sx, sy) into `dst` at (dx, dy). Parts of the rectangle
// outside either picture are skipped, so a copy never reads or writes out of bounds.
void BlitOrInto(Image& dst, int dx, int dy, int w, int h, const Image& src, int sx, int sy);

}  // namespace vorlimba
