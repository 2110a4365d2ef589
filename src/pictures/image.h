// A plain RGB picture: the playfield, the pictures sprites come from, and composed frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/picture.h"

namespace vorlimba {

// Pixels kept by somebody else (a picture, the frame a window scales): `width` x `height` of
// them, each row `stride` pixels after the one above it. Drawing writes straight into them.
struct PixelView {
  Rgb* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;

  Rgb* Row(int y) const { return pixels + static_cast<size_t>(y) * stride; }
  Rgb& At(int x, int y) const { return Row(y)[x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top, 0xRRGGBB

  Image() = default;
  Image(int w, int h)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

  // Where the pixel at (x, y), which must lie inside the picture, is kept in `pixels`.
  size_t Offset(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
  Rgb At(int x, int y) const { return pixels[Offset(x, y)]; }
  Rgb& At(int x, int y) { return pixels[Offset(x, y)]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  PixelView View() { return {pixels.data(), width, height, static_cast<size_t>(width)}; }
};

// ORs the w x h rectangle of `src` at (sx, sy) into `dst` at (dx, dy). Parts of the rectangle
// outside either picture are skipped, so a copy never reads or writes out of bounds.
void BlitOrInto(const PixelView& dst, int dx, int dy, int w, int h, const Image& src, int sx,
                int sy);
inline void BlitOrInto(Image& dst, int dx, int dy, int w, int h, const Image& src, int sx, int sy) {
  BlitOrInto(dst.View(), dx, dy, w, h, src, sx, sy);
}

}  // namespace vorlimba
