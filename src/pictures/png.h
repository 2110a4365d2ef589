// PNG files of the game's pictures: 8-bit RGB, unfiltered rows, deflated by zlib. The
// simulator writes its frames with them, and the window its screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/image.h"

namespace vorlimba {

// The PNG file of `image`.
std::vector<uint8_t> EncodePng(const Image& image);

// Writes pictures as PNG files. A picture whose pixels equal the last one written is not
// compressed again: its file gets the same bytes. The title, the stage cards and the ending
// stand still for many frames.
class PngWriter {
 public:
  // Writes `image` to `path`, whole or not at all (an older file there is kept on failure);
  // false with `reason` set ("No space left on device") when it cannot.
  bool Write(const std::string& path, const Image& image, std::string& reason);

 private:
  Image last_image_;
  std::vector<uint8_t> last_png_;  // empty before the first picture
};

}  // namespace vorlimba
