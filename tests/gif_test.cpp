// GIF clips: what the encoder refuses, and leaves as it was when it does. (What it writes is
// decoded by PIL in tests/sim/clips.py.)
#include "pictures/gif.h"

#include <gtest/gtest.h>

#include <string>

#include "pictures/image.h"

namespace vorlimba {
namespace {

Image Colours(uint32_t count, uint32_t first) {
  Image image(20, 20);
  for (uint32_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = first + i % count;
  return image;
}

TEST(Gif, APictureOfMoreColoursThanATableHoldsIsRefusedAndLeavesTheClipAsItWas) {
  GifEncoder gif(20, 20, 1);
  std::string error;
  ASSERT_TRUE(gif.Add(Colours(255, 0x10000), 5, error)) << error;
  const std::vector<uint8_t> before = gif.Finish();

  EXPECT_FALSE(gif.Add(Colours(256, 0x20000), 5, error));
  EXPECT_NE(error.find("more than 255 colours"), std::string::npos) << error;
  EXPECT_EQ(gif.pictures(), 1u);
  EXPECT_EQ(gif.Finish(), before);

  // 255 new colours still fit, in a table of the picture's own.
  error.clear();
  EXPECT_TRUE(gif.Add(Colours(255, 0x30000), 5, error)) << error;
  EXPECT_EQ(gif.pictures(), 2u);

  // And a rectangle of 257 colours of which two changed, at its corners: the rest of it is
  // left transparent.
  Image changed = Colours(255, 0x30000);
  changed.pixels.front() = 0x40000;
  changed.pixels.back() = 0x40001;
  EXPECT_TRUE(gif.Add(changed, 5, error)) << error;
}

TEST(Gif, AClipWithoutAPictureHasNoFile) {
  GifClip clip(4, 4, 2);
  std::string error;
  EXPECT_FALSE(clip.End(1000, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorlimba
