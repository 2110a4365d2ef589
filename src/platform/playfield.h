// The 180 x 180 playfield that every frame is drawn on, and the gauge lines shown over it.
//
// Each frame is drawn from scratch after a clear, so the playfield keeps the list of draws made
// since its last clear (the simulator's trace reports exactly this list) and rasterises that
// list into its image when somebody looks at the pixels. Frames nobody looks at cost no pixel
// work, and every picture that is looked at is exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/image.h"
#include "platform/platform.h"

namespace vorlimba {

constexpr int kPlayfieldSize = 180;

// One BlitOr call, with the arguments as the game passed them.
struct DrawCall {
  Picture source;
  int dx, dy, w, h, sx, sy;
};

// One PrintLine call: where it printed, in which colour, and what.
struct TextCall {
  float x, y;
  Rgb colour;
  std::string text;
};

class Playfield {
 public:
  Playfield();

  void Clear();
  void BlitOr(int dx, int dy, int w, int h, Picture source, int sx, int sy);

  float text_x() const { return text_x_; }
  float text_y() const { return text_y_; }
  void SetTextX(float x) { text_x_ = x; }
  void SetTextColor(Rgb colour) { text_colour_ = colour; }
  void PrintLine(std::string_view text);

  const std::vector<DrawCall>& draws() const { return draws_; }
  const std::vector<TextCall>& texts() const { return texts_; }

  // The playfield's pixels: everything drawn since the last clear, on black.
  const Image& image() const;

 private:
  struct Op {
    bool is_text;
    uint32_t index;  // into draws_ or texts_
  };

  std::vector<DrawCall> draws_;
  std::vector<TextCall> texts_;
  std::vector<Op> ops_;
  float text_x_ = 0;
  float text_y_ = 0;
  Rgb text_colour_ = kWhite;
  mutable Image image_;
  mutable bool image_current_ = false;
};

// A solid line with round ends: every pixel whose centre lies closer than half the width to
// the segment takes the line's colour.
struct Line {
  float x1, y1, x2, y2;
  float width;
  Rgb colour;
  bool visible;

  void DrawInto(Image& image) const;
};

// The energy gauge: `moto`, the dark-red dot at its left end, and `sen`, the bar over it.
struct Gauge {
  Line moto{8, 8, 9, 9, 10, MakeRgb(192, 0, 0), false};
  Line sen{8, 8, 9, 9, 2, MakeRgb(255, 128, 128), false};

  Line& operator[](GaugeLine which) { return which == GaugeLine::moto ? moto : sen; }
  const Line& operator[](GaugeLine which) const { return which == GaugeLine::moto ? moto : sen; }
};

// What the window shows: the playfield with the visible gauge lines over it (the bar on top).
void ComposeFrame(const Playfield& playfield, const Gauge& gauge, Image& out);

}  // namespace vorlimba
