#include "pictures/image.h"

#include <algorithm>
#include <cstddef>

namespace vorlimba {

void BlitOrInto(const PixelView& dst, int dx, int dy, int w, int h, const Image& src, int sx,
                int sy) {
  // The part of the rectangle, in its own columns and rows, that lies inside both pictures.
  const int x0 = std::max({0, -dx, -sx});
  const int y0 = std::max({0, -dy, -sy});
  const int x1 = std::min({w, dst.width - dx, src.width - sx});
  const int y1 = std::min({h, dst.height - dy, src.height - sy});
  if (x0 >= x1 || y0 >= y1) return;
  // Each row's pointers start at its first kept pixel, so none ever points outside a picture.
  const auto columns = static_cast<size_t>(x1 - x0);
  for (int y = y0; y < y1; ++y) {
    const Rgb* from = src.pixels.data() + src.Offset(sx + x0, sy + y);
    Rgb* to = dst.Row(dy + y) + (dx + x0);
    for (size_t x = 0; x < columns; ++x)
      to[x] |= from[x];
  }
}

}  // namespace vorlimba
