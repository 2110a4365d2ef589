// Animated GIF files of the game's pictures: the clips of play.
//
// Our own small encoder rather than a library's: it builds everywhere the game does (the
// Linux programs, the Windows ones and the page alike), needs nothing but the pictures, and
// gives the same bytes on every machine. A clip is built in memory, a few kilobytes a picture.
//
// Each picture after the first is stored as the rectangle around the pixels that changed
// since the picture before it, drawn over that one; inside the rectangle, the pixels that did
// not change are transparent where that makes the picture smaller. The colours share one table as
// long as 255 of them are enough for the whole clip; a picture that brings more has a table of its
// own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/image.h"

namespace vorlimba {

// The longest a GIF's picture can be shown for, in hundredths of a second.
inline constexpr uint32_t kGifMaxDelay = 65535;

// Writes pictures, each with the time it is shown for, into an animated GIF that loops.
class GifEncoder {
 public:
  // Pictures of `width` x `height` (1 to 65535 / `scale` each), every pixel drawn as a
  // `scale` x `scale` square.
  GifEncoder(int width, int height, int scale);

  // Adds `picture`, of the size given above, shown for `centiseconds` (1 or more; a longer
  // time than one GIF picture holds is spread over more). False, with `error` set and nothing
  // added, when the picture's changed part has more than 255 colours (`error` then tells
  // what the picture has).
  bool Add(const Image& picture, uint64_t centiseconds, std::string& error);
  // Shows the last picture added `centiseconds` longer.
  void Extend(uint64_t centiseconds);

  // How many pictures were added, and the last of them (empty before the first).
  size_t pictures() const { return pictures_; }
  const Image& last() const { return last_; }

  // The whole file.
  std::vector<uint8_t> Finish() const;

 private:
  struct Rect {
    int x0, y0, x1, y1;  // x1 and y1 just past it
  };
  // A frame's image: where it lies, its own colour table if it needs one, its pixels.
  struct Coded {
    std::vector<uint8_t> image;
    std::vector<Rgb> added;    // colours it adds to the shared table
    bool transparent = false;  // unchanged pixels are entry 0, transparent
  };
  // Codes the rectangle `r` of `picture`; false (with `error` set) when it has too many
  // colours.
  bool Code(const Image& picture, const Rect& r, bool transparent, Coded& out,
            std::string& error) const;
  // A frame showing the last picture unchanged for `centiseconds` (at most kGifMaxDelay).
  void PutStillFrame(uint16_t centiseconds);

  int width_;
  int height_;
  int scale_;
  std::vector<Rgb> colours_;   // the shared table; entry 0 is the transparent one
  std::vector<uint8_t> body_;  // every frame so far
  size_t last_delay_at_ = 0;   // where the last frame's delay is kept in body_
  uint16_t last_delay_ = 0;
  size_t pictures_ = 0;
  Image last_;
};

// The rule that turns a run's pictures into a clip's: each picture is shown from the time it
// is first shown until the next one is, in hundredths of a second counted from the clip's
// start with the rounding carried on, so that the lengths add up to the clip's whole time. A
// picture equal to the one before it only adds its time to that one, and one that would be
// shown for less than 2/100 s (which browsers slow down to 1/10 s) is left out, the picture
// after it shown that much earlier.
class GifClip {
 public:
  GifClip(int width, int height, int scale) : encoder_(width, height, scale) {}

  // `picture` is shown from `at_ms`, on a clock in milliseconds that never goes back. False,
  // with `error` set, when the GIF cannot hold it (see GifEncoder::Add).
  bool Show(const Image& picture, uint64_t at_ms, std::string& error);
  // The clip ends at `at_ms`; false, with `error` set, as for Show or when it holds no picture.
  bool End(uint64_t at_ms, std::string& error);

  // The whole file, once End succeeded.
  std::vector<uint8_t> Finish() const { return encoder_.Finish(); }

 private:
  // The time from the clip's start to `at_ms`, in whole hundredths of a second, rounded.
  uint64_t Hundredths(uint64_t at_ms) const { return (at_ms - start_ms_ + 5) / 10; }
  // Hands the picture waiting to the encoder, as shown until `at_ms`.
  bool Close(uint64_t at_ms, bool last, std::string& error);

  GifEncoder encoder_;
  bool started_ = false;
  uint64_t start_ms_ = 0;    // when the clip's first picture is shown
  Image waiting_;            // the picture shown now, not yet handed over
  uint64_t waiting_ms_ = 0;  // since when it is shown
};

}  // namespace vorlimba
