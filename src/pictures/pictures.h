// The pictures sprites are copied from, decoded from the copies embedded in the program at
// build time (from assets/), and the window's icon.
#pragma once

#include <cstddef>

#include "pictures/image.h"
#include "pictures/picture.h"

namespace vorlimba {

// The decoded pictures, exactly as stored.
const Image& PictureImage(Picture picture);
// The 32 x 32 window icon.
const Image& WindowIcon();

// Decodes an uncompressed 8-bit palettised BMP. Returns an empty image for anything else.
Image DecodeBmp8(const unsigned char* data, size_t size);

}  // namespace vorlimba
