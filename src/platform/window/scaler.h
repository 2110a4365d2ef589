// The playfield shown N times its size in a window's own 32-bit pixels: each playfield pixel
// becomes an N x N square, and a new frame sends only the rows that differ from the ones the
// window already shows. Every window backend draws its frames through this, and so does
// anything laid over the picture, so all windows show the same squares.
#pragma once

#include <cstddef>
#include <vector>

#include "pictures/image.h"
#include "platform/platform.h"

namespace vorlimba {

// Where the 180 x 180 playfield goes in a drawable of out_w x out_h pixels: scaled by the
// largest whole factor that fits (at least 1), and centred, so every playfield pixel is a
// sharp square of device pixels. A drawable smaller than the playfield (it should never be)
// keeps the playfield's top-left corner at its own.
struct Viewport {
  int x = 0;
  int y = 0;
  int factor = 1;
  int size() const;  // the playfield's side in device pixels

  bool operator==(const Viewport&) const = default;
};
Viewport PlayfieldViewport(int out_w, int out_h);

// Rows [first, last) of the playfield.
struct RowSpan {
  int first = 0;
  int last = 0;
  bool empty() const { return first >= last; }

  bool operator==(const RowSpan&) const = default;
};

// A window's 32-bit pixels, 0xRRGGBB like the playfield's: `width` x `height` of them, each
// row `pitch` bytes after the one above it.
struct WindowPixels {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t pitch = 0;
};

// True when the playfield at `at` lies wholly inside a drawable of width x height.
bool Fits(const Viewport& at, int width, int height);

class Scaler {
 public:
  Scaler();

  // The frame to show next, 180 x 180: a frame is composed straight into these pixels.
  PixelView frame();

  // The rows of the frame to draw: those that differ from the rows last marked drawn, or all
  // of them when the window's pixels hold nothing of ours (`whole`). Empty when the frame is
  // the one on the window.
  RowSpan RowsToDraw(bool whole) const;

  // Draws `rows` of the frame into `window` at `at`, which must fit (see Fits): a row is
  // widened once, then copied to the N - 1 rows under it. Nothing else of `window` changes.
  void Draw(RowSpan rows, const WindowPixels& window, const Viewport& at) const;

  // The window now shows `rows` of the frame. Rows that failed to reach the window are not
  // marked, so the next frame draws them again.
  void MarkDrawn(RowSpan rows);

 private:
  std::vector<Rgb> frame_;  // the newest frame
  std::vector<Rgb> drawn_;  // the rows the window shows, as far as marked
};

}  // namespace vorlimba
