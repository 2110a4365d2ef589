// PNG files of the window's pictures: 8-bit RGB, compressed with a small deflate encoder of
// our own (fixed Huffman codes), so the simulator needs no compression library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/image.h"

namespace vorlimba::sim {

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t Adler32(std::span<const uint8_t> bytes);

// A complete zlib stream (RFC 1950) holding `data`, deflated with fixed Huffman codes.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);

// The PNG file of `image`.
std::vector<uint8_t> EncodePng(const Image& image);

// Writes a run's pictures as PNG files. A picture whose pixels equal the last one written is
// not compressed again: its file gets the same bytes. The title, the stage cards and the
// ending stand still for many frames.
class PngWriter {
 public:
  // Writes `image` to `path`; false with `error` set (path and reason) when it cannot.
  bool Write(const std::string& path, const Image& image, std::string& error);

 private:
  Image last_image_;
  std::vector<uint8_t> last_png_;  // empty before the first picture
};

}  // namespace vorlimba::sim
