/*
 * Records a frame's blits and text lines as a list of calls and turns that list into pixels only
 * on demand. Clearing starts a new list, each draw appends to it, and the image is redrawn from
 * the whole list at the first look after a change. Composing a frame then lays the gauge's two
 * lines over those pixels.
 */
#include "platform/playfield.h"

#include <algorithm>
#include <cmath>

#include "pictures/font.h"
#include "pictures/pictures.h"

namespace vorlimba {

Playfield::Playfield() : image_(kPlayfieldSize, kPlayfieldSize) {
  // A frame's worth of calls: the busiest frames make about a hundred.
  calls_.draws.reserve(256);
  calls_.ops.reserve(256);
  calls_.texts.reserve(16);
  image_current_ = true;
}

// Resets the text position but not the text colour, which carries over into the next frame.
void Playfield::Clear() {
  calls_.draws.clear();
  calls_.texts.clear();
  calls_.ops.clear();
  text_x_ = 0;
  text_y_ = 0;
  image_current_ = false;
}

void Playfield::BlitOr(int dx, int dy, int w, int h, Picture source, int sx, int sy) {
  // The op takes the list's size before the push, which is the index the new draw is about to get.
  calls_.ops.push_back({false, static_cast<uint32_t>(calls_.draws.size())});
  calls_.draws.push_back({source, dx, dy, w, h, sx, sy});
  image_current_ = false;
}

void Playfield::PrintLine(std::string_view text) {
  calls_.ops.push_back({true, static_cast<uint32_t>(calls_.texts.size())});
  calls_.texts.push_back({text_x_, text_y_, text_colour_, std::string(text)});
  text_x_ = 0;
  text_y_ += static_cast<float>(FontLineHeight());
  image_current_ = false;
}

// The reference is to the one cached image, so a look after further draws changes the pixels an
// earlier caller still refers to.
const Image& Playfield::image() const {
  if (image_current_) return image_;
  DrawInto(image_.View());
  image_current_ = true;
  return image_;
}

void Playfield::DrawInto(const PixelView& out) const {
  for (int y = 0; y < out.height; ++y)
    std::fill_n(out.Row(y), out.width, Rgb{0});
  for (const FrameCalls::Op& op : calls_.ops) {
    if (op.is_text) {
      const TextCall& t = calls_.texts[op.index];
      // Text lands on whole pixels: a fractional position is rounded down.
      DrawText(out, static_cast<int>(std::floor(t.x)), static_cast<int>(std::floor(t.y)), t.text,
               t.colour);
    } else {
      const DrawCall& d = calls_.draws[op.index];
      BlitOrInto(out, d.dx, d.dy, d.w, d.h, PictureImage(d.source), d.sx, d.sy);
    }
  }
}

void Line::DrawInto(const PixelView& image) const {
  if (!visible) return;
  const float r = width / 2;
  const int left = static_cast<int>(std::floor(std::min(x1, x2) - r));
  const int right = static_cast<int>(std::ceil(std::max(x1, x2) + r));
  const int top = static_cast<int>(std::floor(std::min(y1, y2) - r));
  const int bottom = static_cast<int>(std::ceil(std::max(y1, y2) + r));
  const double vx = x2 - x1;
  const double vy = y2 - y1;
  const double length2 = vx * vx + vy * vy;
  for (int y = std::max(top, 0); y <= std::min(bottom, image.height - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, image.width - 1); ++x) {
      // Distance from the pixel, which stands for the point (x, y), to the segment.
      const double px = x - double{x1};
      const double py = y - double{y1};
      // Clamping gives the round ends, and a zero-length line becomes a disc around its start. For
      // a line from (8, 8) to (9, 9) of width 10, pixel (12, 8) gives 4 / 2 = 2, clamped to 1; the
      // squared distance 9 + 1 = 10 is under 25, so it is painted.
      const double t = length2 > 0 ? std::clamp((px * vx + py * vy) / length2, 0.0, 1.0) : 0.0;
      const double ex = px - t * vx;
      const double ey = py - t * vy;
      if (ex * ex + ey * ey < double{r} * r) image.At(x, y) = colour;
    }
  }
}

void ComposeFrame(const Playfield& playfield, const Gauge& gauge, Image& out) {
  out = playfield.image();
  gauge.moto.DrawInto(out);
  gauge.sen.DrawInto(out);
}

void ComposeFrame(const Playfield& playfield, const Gauge& gauge, const PixelView& out) {
  // This blackens `out` first, so the gauge must follow; the cached image is neither read nor
  // refreshed.
  playfield.DrawInto(out);
  gauge.moto.DrawInto(out);
  gauge.sen.DrawInto(out);
}

}  // namespace vorlimba
