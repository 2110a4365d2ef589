/*
 * Keeps two pictures of the playfield, the newest and the one the window shows, and finds the rows
 * to redraw by comparing them. A caller fills the pixels behind frame(), asks RowsToDraw for a
 * span, passes it to Draw, and calls MarkDrawn once those rows have reached the window. MarkDrawn
 * copies from the newest frame, so it must run before the next one is composed.
 */
#include "platform/window/scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/playfield.h"

namespace vorlimba {

namespace {

constexpr auto kPixels = static_cast<size_t>(kPlayfieldSize) * kPlayfieldSize;
constexpr size_t kRowBytes = kPlayfieldSize * sizeof(Rgb);

}  // namespace

int Viewport::size() const {
  return kPlayfieldSize * factor;
}

Viewport PlayfieldViewport(int out_w, int out_h) {
  // A window of 800 x 600 gives 600 / 180 = 3, a side of 540 and the corner (130, 30). One of 100
  // x 100 gives factor 1 and a corner held at 0 rather than -40, which Fits then refuses.
  const int factor = std::max(1, std::min(out_w, out_h) / kPlayfieldSize);
  const int size = kPlayfieldSize * factor;
  return Viewport{std::max(0, (out_w - size) / 2), std::max(0, (out_h - size) / 2), factor};
}

bool Fits(const Viewport& at, int width, int height) {
  return at.x >= 0 && at.y >= 0 && at.factor >= 1 && at.x + at.size() <= width &&
         at.y + at.size() <= height;
}

Scaler::Scaler() : frame_(kPixels, 0), drawn_(kPixels, 0) {}

PixelView Scaler::frame() {
  return PixelView{frame_.data(), kPlayfieldSize, kPlayfieldSize,
                   static_cast<size_t>(kPlayfieldSize)};
}

RowSpan Scaler::RowsToDraw(bool whole) const {
  RowSpan rows{0, kPlayfieldSize};
  if (whole) return rows;
  auto row_same = [this](int y) {
    const size_t at = static_cast<size_t>(y) * kPlayfieldSize;
    return std::memcmp(&frame_[at], &drawn_[at], kRowBytes) == 0;
  };
  // Only equal rows at the two ends are trimmed: if rows 10 and 50 differ, the span is [10, 51),
  // with the equal rows between them. If none differ, first climbs to last and the span is empty.
  while (rows.first < rows.last && row_same(rows.first)) {
    ++rows.first;
  }
  while (rows.last > rows.first && row_same(rows.last - 1)) {
    --rows.last;
  }
  return rows;
}

void Scaler::Draw(RowSpan rows, const WindowPixels& window, const Viewport& at) const {
  const auto factor = static_cast<size_t>(at.factor);
  const size_t row_bytes = kRowBytes * factor;
  auto* base = static_cast<uint8_t*>(window.pixels) + static_cast<size_t>(at.x) * sizeof(Rgb);
  for (int y = std::max(0, rows.first); y < std::min(rows.last, kPlayfieldSize); ++y) {
    const Rgb* source = frame_.data() + static_cast<size_t>(y) * kPlayfieldSize;
    uint8_t* top =
        base + (static_cast<size_t>(at.y) + static_cast<size_t>(y) * factor) * window.pitch;
    // The window's rows need not be aligned for Rgb: each pixel is written as bytes.
    uint8_t* out = top;
    for (int x = 0; x < kPlayfieldSize; ++x) {
      for (size_t copy = 0; copy < factor; ++copy) {
        std::memcpy(out, &source[x], sizeof(Rgb));
        out += sizeof(Rgb);
      }
    }
    // Only the playfield's width is copied, not the whole pitch, so the pixels on either side of
    // it stay as they were.
    for (size_t copy = 1; copy < factor; ++copy) {
      std::memcpy(top + copy * window.pitch, top, row_bytes);
    }
  }
}

void Scaler::MarkDrawn(RowSpan rows) {
  const int first = std::max(0, rows.first);
  const int last = std::min(rows.last, kPlayfieldSize);
  if (first >= last) return;
  const size_t from = static_cast<size_t>(first) * kPlayfieldSize;
  const size_t to = static_cast<size_t>(last) * kPlayfieldSize;
  std::copy(frame_.begin() + static_cast<std::ptrdiff_t>(from),
            frame_.begin() + static_cast<std::ptrdiff_t>(to),
            drawn_.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace vorlimba
