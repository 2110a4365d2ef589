/*
 * Turns 8-bit BMP data compiled into the program into Image objects and keeps one decoded copy of
 * each picture. The two accessors decode on their first call, then return references to the same
 * static images, valid until the program exits. Data that fails the decoder's checks is kept as an
 * empty image, with no error raised.
 */
#include "pictures/pictures.h"

#include <cstddef>
#include <cstdint>

namespace vorlimba {

namespace embedded {
extern const unsigned char atlas_bmp[];
extern const std::size_t atlas_bmp_size;
extern const unsigned char title_bmp[];
extern const std::size_t title_bmp_size;
extern const unsigned char icon_bmp[];
extern const std::size_t icon_bmp_size;
}  // namespace embedded

namespace {

uint32_t Read32(const unsigned char* p) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in int's sign
  // bit.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Read16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

Image DecodeBmp8(const unsigned char* data, size_t size) {
  constexpr size_t kFileHeader = 14;
  if (size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return {};
  const unsigned char* info = data + kFileHeader;
  const uint32_t info_size = Read32(info);
  const auto width = static_cast<int32_t>(Read32(info + 4));
  const auto height = static_cast<int32_t>(Read32(info + 8));
  const uint16_t bits = Read16(info + 14);
  const uint32_t compression = Read32(info + 16);
  uint32_t colours = Read32(info + 32);
  if (colours == 0) colours = 256;
  const uint32_t pixel_offset = Read32(data + 10);
  // Only the layout the pictures are kept in: 8 bits a pixel, uncompressed, rows bottom-up.
  if (bits != 8 || compression != 0 || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
      colours > 256) {
    return {};
  }
  const size_t palette_offset = kFileHeader + info_size;
  // Stored rows are padded to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (palette_offset + 4 * size_t{colours} > size ||
      pixel_offset + stride * static_cast<size_t>(height) > size) {
    return {};
  }
  // Entries past the file's colour count stay zero, so a pixel byte naming one still reads a
  // defined colour.
  Rgb palette[256] = {};
  for (uint32_t i = 0; i < colours; ++i) {
    const unsigned char* p = data + palette_offset + 4 * i;
    palette[i] = MakeRgb(p[2], p[1], p[0]);
  }
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    // With height 3, y = 0 reads stored row 2, the picture's top.
    const unsigned char* row = data + pixel_offset + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x)
      image.At(x, y) = palette[row[x]];
  }
  return image;
}

const Image& PictureImage(Picture picture) {
  static const Image atlas = DecodeBmp8(embedded::atlas_bmp, embedded::atlas_bmp_size);
  static const Image title = DecodeBmp8(embedded::title_bmp, embedded::title_bmp_size);
  return picture == Picture::PicAllChar ? atlas : title;
}

const Image& WindowIcon() {
  static const Image icon = DecodeBmp8(embedded::icon_bmp, embedded::icon_bmp_size);
  return icon;
}

}  // namespace vorlimba
