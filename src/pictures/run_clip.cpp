/*
 * Sums the wrapping clock's steps into a 64-bit time, which places each picture in a GIF created
 * at the first one kept.
 */
#include "pictures/run_clip.h"

namespace vorlimba {

RunClip::RunClip(uint64_t from, int scale, uint32_t clock_start)
    : from_(from), scale_(scale), clock_(clock_start) {}

bool RunClip::Shown(uint64_t iteration, uint32_t now, const Image& picture, std::string& error) {
  // Passes before `from_` count too. Unsigned subtraction holds across a wrap: 0xFFFFFFF0 to 0x10
  // is 32 ms.
  last_pass_ms_ = static_cast<uint32_t>(now - clock_);
  elapsed_ms_ += last_pass_ms_;
  clock_ = now;
  last_iteration_ = iteration;
  if (iteration < from_) return true;
  if (!clip_) clip_ = std::make_unique<GifClip>(picture.width, picture.height, scale_);
  if (clip_->Show(picture, elapsed_ms_, error)) return true;
  error = "the picture of iteration " + std::to_string(iteration) + " has " + error;
  return false;
}

bool RunClip::End(std::optional<uint32_t> now, std::string& error) {
  if (!clip_) {
    error = "the clip has no picture";
    return false;
  }
  // Without a reading, a last pass of 16 ms keeps its picture on 16 ms more.
  const uint64_t end =
      now ? elapsed_ms_ + static_cast<uint32_t>(*now - clock_) : elapsed_ms_ + last_pass_ms_;
  return clip_->End(end, error);
}

}  // namespace vorlimba
