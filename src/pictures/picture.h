// The pictures' own types, which the game names too: the pictures sprites are copied from, and
// the colour of a pixel.
#pragma once

#include <cstdint>

namespace vorlimba {

// The two off-screen pictures that sprites are copied from.
enum class Picture : uint8_t {
  PicAllChar,  // the sprite atlas, 164 x 63
  PicTitle,    // the title and ending pictures side by side, 360 x 180
};

// An RGB colour, 8 bits a channel, packed as 0xRRGGBB.
using Rgb = uint32_t;
constexpr Rgb MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
  return (Rgb{r} << 16) | (Rgb{g} << 8) | Rgb{b};
}
constexpr Rgb kWhite = MakeRgb(255, 255, 255);

}  // namespace vorlimba
