// PNG files of pictures: what zlib and any reader make of them, and the writer's reuse of the
// last picture's bytes.
#include "pictures/png.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures/image.h"

namespace vorlimba {
namespace {

// A path in the temporary folder that no other test process uses: the same tests may run
// at once in several builds on one machine.
std::string PrivateTempPath(const std::string& name) {
  return testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes.at(at)} << 24 | uint32_t{bytes.at(at + 1)} << 16 |
         uint32_t{bytes.at(at + 2)} << 8 | uint32_t{bytes.at(at + 3)};
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> body;
};

// The chunks of a PNG file, each checked against its CRC.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8), signature);
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian(png, at);
    if (at + 12 + length > png.size()) break;
    const uint8_t* typed = png.data() + at + 4;
    Chunk chunk{std::string(typed, typed + 4), std::vector<uint8_t>(typed + 4, typed + 4 + length)};
    EXPECT_EQ(BigEndian(png, at + 8 + length), crc32(0, typed, 4 + length)) << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
  return chunks;
}

// The rows a reader finds in the file: each a filter byte, then R, G, B for every pixel.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t size) {
  std::vector<uint8_t> raw(size + 1);  // room for one byte too many, to catch a long stream
  auto got = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &got, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  raw.resize(got);
  return raw;
}

Image Pattern(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.At(x, y) = (x * 7 + y * 13) % 5 == 0 ? 0x123456u * static_cast<Rgb>(x ^ y) & 0xFFFFFF
                                                 : 0x00FFFFu * static_cast<Rgb>((x / 9) % 2);
  }
  return image;
}

TEST(PngTest, ReadersFindTheSamePixels) {
  const Image pictures[] = {Image(1, 1), Pattern(6, 4), Pattern(4, 6), Pattern(180, 180),
                            Pattern(540, 540)};
  for (const Image& image : pictures) {
    SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
    const std::vector<Chunk> chunks = ReadChunks(EncodePng(image));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width and height, 8 bits a channel, colour type 2 (RGB), deflate, no filter or interlace.
    const auto w = static_cast<uint8_t>(image.width), h = static_cast<uint8_t>(image.height);
    const auto w1 = static_cast<uint8_t>(image.width >> 8),
               h1 = static_cast<uint8_t>(image.height >> 8);
    EXPECT_EQ(chunks[0].body, (std::vector<uint8_t>{0, 0, w1, w, 0, 0, h1, h, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].body.empty());

    std::vector<uint8_t> want;
    for (int y = 0; y < image.height; ++y) {
      want.push_back(0);
      for (int x = 0; x < image.width; ++x) {
        const Rgb c = image.At(x, y);
        want.insert(want.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c)});
      }
    }
    EXPECT_TRUE(Inflate(chunks[1].body, want.size()) == want);
  }
}

// The writer reuses the last picture's bytes only for the very same picture.
TEST(PngTest, WriterGivesEveryFileItsOwnPicture) {
  Image a(6, 4);
  a.At(1, 2) = 0x00FF00;
  Image b = a;
  b.At(5, 3) = 0x000001;
  const Image wide(6, 4), tall(4, 6);  // the same pixels, but not the same picture
  const std::string path = PrivateTempPath("vorlimba-png-test.png");
  PngWriter writer;
  const Image* const sequence[] = {&a, &a, &b, &a, &wide, &tall, &tall, &a};
  for (const Image* image : sequence) {
    std::string error;
    ASSERT_TRUE(writer.Write(path, *image, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(got, EncodePng(*image)) << image->width << " x " << image->height;
  }
  std::filesystem::remove(path);
  std::string reason;
  EXPECT_FALSE(writer.Write(testing::TempDir() + "no such dir/frame.png", a, reason));
  EXPECT_EQ(reason, std::strerror(ENOENT));
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// On a full disk or past the file-size limit a picture is written whole or not at all: an
// older file of that name stays as it was, and nothing is left beside it.
TEST(PngTest, APictureThatDoesNotFitLeavesNothingCutOff) {
  const std::filesystem::path dir = PrivateTempPath("vorlimba-png-limit");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "frame.png").string();
  PngWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Write(path, Image(2, 2), reason)) << reason;
  const std::vector<uint8_t> before = FileBytes(path);

  Image noise(64, 64);  // some 12 kB that deflate cannot shrink
  uint32_t seed = 1;
  for (Rgb& pixel : noise.pixels) {
    seed = seed * 1664525u + 1013904223u;
    pixel = seed >> 8;
  }
  ASSERT_GT(EncodePng(noise).size(), 8192u);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool written = writer.Write(path, noise, reason);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_EQ(FileBytes(path), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"frame.png"});
  // Once there is room again, the same picture is written.
  ASSERT_TRUE(writer.Write(path, noise, reason)) << reason;
  EXPECT_EQ(FileBytes(path), EncodePng(noise));
  std::filesystem::remove_all(dir);
}

// What is not a file is written as it is, never replaced by one.
TEST(PngTest, APictureForADeviceGoesStraightToIt) {
  PngWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Write("/dev/null", Image(3, 3), reason)) << reason;
  EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
  EXPECT_FALSE(std::filesystem::exists("/dev/.null.part"));
}

}  // namespace
}  // namespace vorlimba
