#include "pictures/image.h"

#include <algorithm>

namespace vorlimba {

void BlitOrInto(Image& dst, int dx, int dy, int w, int h, const Image& src, int sx, int sy) {
  // Trim the rectangle so that every column and row lies inside both pictures.
  int x0 = std::max({0, -dx, -sx});
  int y0 = std::max({0, -dy, -sy});
  int x1 = std::min({w, dst.width - dx, src.width - sx});
  int y1 = std::min({h, dst.height - dy, src.height - sy});
  for (int y = y0; y < y1; ++y) {
    const Rgb* from = &src.pixels[static_cast<size_t>(sy + y) * src.width + sx];
    Rgb* to = &dst.pixels[static_cast<size_t>(dy + y) * dst.width + dx];
    for (int x = x0; x < x1; ++x)
      to[x] |= from[x];
  }
}

}  // namespace vorlimba
