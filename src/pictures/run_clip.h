// A clip of a run of the game: the window's pictures of its iterations from a first one on, as
// a looping animated GIF, each shown from the moment it was first shown until the next one was,
// as a millisecond clock read those moments. The simulator's --gif and the window's F9 both
// make their clips here, so the same iterations shown for the same times make the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/gif.h"
#include "pictures/image.h"

namespace vorlimba {

class RunClip {
 public:
  // The clip of the iterations from `from` on, each pixel `scale` x `scale`; the clock read
  // `clock_start` when the run began (its times are counted from then, never wrapping as the
  // 32-bit clock does).
  RunClip(uint64_t from, int scale, uint32_t clock_start);

  // The frame of `iteration`, `picture`, is first shown with the clock reading `now`; the
  // iterations come in order, each once. False, with `error` set ("the picture of iteration N
  // has ..."), when the GIF cannot hold it.
  bool Shown(uint64_t iteration, uint32_t now, const Image& picture, std::string& error);

  // Whether a frame of the clip (one from `from` on) has been shown.
  bool empty() const { return !clip_; }
  uint64_t last_iteration() const { return last_iteration_; }

  // The clip ends: its last picture stays on until the clock reads `now`, or without it for as
  // long as its own pass took, as if the run went on. False, with `error` set, when the clip
  // has no picture or the GIF cannot hold the last one.
  bool End(std::optional<uint32_t> now, std::string& error);
  // The whole file, once End succeeded.
  std::vector<uint8_t> Finish() const { return clip_->Finish(); }

 private:
  uint64_t from_;
  int scale_;
  uint32_t clock_;               // at the last frame shown, or the run's start
  uint64_t elapsed_ms_ = 0;      // from the run's start to the last frame shown
  uint64_t last_pass_ms_ = 0;    // how long the last frame's pass took
  uint64_t last_iteration_ = 0;  // the last frame's
  std::unique_ptr<GifClip> clip_;
};

}  // namespace vorlimba
