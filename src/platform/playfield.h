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

  bool operator==(const DrawCall&) const = default;
};

// One PrintLine call: where it printed, in which colour, and what.
struct TextCall {
  float x, y;
  Rgb colour;
  std::string text;

  bool operator==(const TextCall&) const = default;
};

// Everything drawn on the playfield since its last clear, in order: the picture is made from
// this alone, so two frames with equal calls have equal pictures.
struct FrameCalls {
  struct Op {
    bool is_text;
    uint32_t index;  // into draws or texts

    bool operator==(const Op&) const = default;
  };

  std::vector<DrawCall> draws;
  std::vector<TextCall> texts;
  std::vector<Op> ops;  // the draws and texts interleaved as they were made

  bool operator==(const FrameCalls&) const = default;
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

  const FrameCalls& calls() const { return calls_; }
  const std::vector<DrawCall>& draws() const { return calls_.draws; }
  const std::vector<TextCall>& texts() const { return calls_.texts; }

  // The playfield's pixels: everything drawn since the last clear, on black.
  const Image& image() const;
  // Draws the same pixels straight into `out` (180 x 180), whatever was there before.
  void DrawInto(const PixelView& out) const;

 private:
  FrameCalls calls_;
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

  void DrawInto(const PixelView& image) const;
  void DrawInto(Image& image) const { DrawInto(image.View()); }
  bool operator==(const Line&) const = default;
};

// The energy gauge: `moto`, the dark-red dot at its left end, and `sen`, the bar over it.
struct Gauge {
  Line moto{8, 8, 9, 9, 10, MakeRgb(192, 0, 0), false};
  Line sen{8, 8, 9, 9, 2, MakeRgb(255, 128, 128), false};

  Line& operator[](GaugeLine which) { return which == GaugeLine::moto ? moto : sen; }
  const Line& operator[](GaugeLine which) const { return which == GaugeLine::moto ? moto : sen; }
  bool operator==(const Gauge&) const = default;
};

// What the window shows: the playfield with the visible gauge lines over it (the bar on top).
void ComposeFrame(const Playfield& playfield, const Gauge& gauge, Image& out);
// The same picture, composed straight into `out` (180 x 180): a window's own pixels.
void ComposeFrame(const Playfield& playfield, const Gauge& gauge, const PixelView& out);

// What a window remembers of the frame it shows: the frame's calls and its gauge. A frame
// drawn with the same calls and the same gauge has the same picture, so a window that keeps
// its picture on screen need not compose, compare or upload it again. The title draws one
// picture sixty times a second, and the event pump presents again what the early present of
// a game frame has just shown; both then cost a comparison of a few calls.
class ShownFrame {
 public:
  // True when the frame of `playfield` and `gauge` is drawn exactly as the one last recorded.
  bool Same(const Playfield& playfield, const Gauge& gauge) const {
    return known_ && gauge == gauge_ && playfield.calls() == calls_;
  }
  // The frame of `playfield` and `gauge` is now the one on screen.
  void Record(const Playfield& playfield, const Gauge& gauge) {
    calls_ = playfield.calls();
    gauge_ = gauge;
    known_ = true;
  }

 private:
  bool known_ = false;
  FrameCalls calls_;
  Gauge gauge_;
};

// How long a window's picture has stood still, in pumps, so that its title can sleep: once a
// pump has shown no new picture (and brought no event), the passes after it repeat it until an
// event comes. A frame shown early, before the pacing sleep, counts for the pump after it.
class StillPicture {
 public:
  // The frame shown early, and whether it was a new picture.
  void ShownEarly(bool changed) { changed_early_ = changed; }
  // The pump's frame, and whether it was a new picture.
  void Presented(bool changed) {
    pumps_ = changed || changed_early_ ? 0 : pumps_ + 1;
    changed_early_ = false;
  }
  // What lies over the picture changed: the window shows something new.
  void Changed() { pumps_ = 0; }
  // Whether the passes from here on repeat the last one until an event comes.
  bool repeating() const { return pumps_ >= 2; }

 private:
  bool changed_early_ = false;
  uint32_t pumps_ = 0;
};

}  // namespace vorlimba
