/*
 * Builds PNG files in memory and writes them to disk, with its own checksums and deflate encoder.
 * EncodePng lays the pixels out as rows, ZlibCompress finds repeats in them through a hash of
 * three bytes and sends literals and matches through a BitWriter, and PutChunk frames the result
 * with its length and CRC. BitWriter and PutBigEndian append to the same vector, so waiting bits
 * have to be flushed before the checksum follows. PngWriter keeps the last image with its encoded
 * bytes and encodes again only when the picture changes.
 */
#include "sim/png.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorlimba::sim {

namespace {

// Writes bits from the least significant end, as deflate packs them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Fewer than 8 bits wait in acc_ between calls, so a count of up to 32 fits the 64-bit store.
  // Bits above `count` must be 0, or they would be mixed into the next value. Put(1, 1) and then
  // Put(1, 2) leave binary 011.
  void Put(uint32_t bits, unsigned count) {
    acc_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      filled_ -= 8;
    }
  }
  void Finish() {
    if (filled_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    filled_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  unsigned filled_ = 0;
};

// A Huffman code with its bits already reversed: codes go most significant bit first, and
// the writer fills from the least significant end.
struct Code {
  uint32_t bits;
  unsigned length;
};

// With 5 bits, 00110 becomes 01100.
constexpr Code Reversed(uint32_t code, unsigned length) {
  uint32_t reversed = 0;
  for (unsigned i = 0; i < length; ++i)
    reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return {reversed, length};
}

// The fixed literal/length code of deflate's block type 1, for symbols 0..287.
constexpr std::array<Code, 288> kLiteralOrLength = [] {
  // The literal 'A' (65) gets 0x30 + 65 = 0x71, binary 01110001, stored reversed as 10001110.
  std::array<Code, 288> codes{};
  for (uint32_t symbol = 0; symbol < 288; ++symbol) {
    if (symbol < 144) {
      codes[symbol] = Reversed(0x30 + symbol, 8);
    } else if (symbol < 256) {
      codes[symbol] = Reversed(0x190 + (symbol - 144), 9);
    } else if (symbol < 280) {
      codes[symbol] = Reversed(symbol - 256, 7);
    } else {
      codes[symbol] = Reversed(0xC0 + (symbol - 280), 8);
    }
  }
  return codes;
}();

void PutLiteralOrLength(BitWriter& bits, uint32_t symbol) {
  const Code& code = kLiteralOrLength[symbol];
  bits.Put(code.bits, code.length);
}

// Entry i of a base table is the smallest value its code stands for; the extra bits say how far
// above it the value lies. The two tables of a pair must keep the same order.
constexpr std::array<uint32_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint32_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<unsigned, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length from 3 to 258 and a distance from 1 to 32768: the searches stop because the first
// base is not above them. Length 20 takes entry 12 (base 19), so symbol 269 and then 1 in 2 bits;
// distance 100 takes entry 13 (base 97), then 3 in 5 bits.
void PutMatch(BitWriter& bits, uint32_t length, uint32_t distance) {
  uint32_t l = 28;
  while (kLengthBase[l] > length)
    --l;
  PutLiteralOrLength(bits, 257 + l);
  bits.Put(length - kLengthBase[l], kLengthExtra[l]);
  uint32_t d = 29;
  while (kDistanceBase[d] > distance)
    --d;
  const Code code = Reversed(d, 5);
  bits.Put(code.bits, code.length);
  bits.Put(distance - kDistanceBase[d], kDistanceExtra[d]);
}

constexpr uint32_t kWindow = 32768;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr int kMaxChain = 64;
constexpr unsigned kHashBits = 15;
constexpr uint32_t kNoPosition = UINT32_MAX;

// Reads three bytes, so the caller checks that they exist. The top 15 bits of the product index
// `head`; different bytes can share a hash, which is why a candidate is still compared.
uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// How many bytes from `a` and `b` on are the same, at most `limit`; eight at a time.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) {
      const uint64_t differ = x ^ y;
      // The first byte in memory that differs.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                 : std::countl_zero(differ);
      // The zero bits before the first difference, divided by 8, count the equal bytes: 16 to 23
      // zero bits mean 2.
      return length + static_cast<uint32_t>(bit) / 8;
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length])
    ++length;
  return length;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> body) {
  PutBigEndian(out, static_cast<uint32_t>(body.size()));
  // Taken after the length is written, because the CRC covers the type and the body but not the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(std::span(out).subspan(start)));
}

}  // namespace

// Inverting on the way in and out lets a result be passed back as `crc` to continue over the next
// bytes; with no bytes it comes back unchanged.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (const uint8_t b : bytes)
    crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(std::span<const uint8_t> bytes) {
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits before they are reduced.
  constexpr uint32_t kModulus = 65521;
  constexpr size_t kRun = 5552;
  uint32_t a = 1, b = 0;
  while (!bytes.empty()) {
    const size_t run = std::min(kRun, bytes.size());
    for (const uint8_t byte : bytes.first(run)) {
      a += byte;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
    bytes = bytes.subspan(run);
  }
  return (b << 16) | a;
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data) {
  std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  BitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // fixed Huffman codes

  // Greedy LZ77: the longest earlier match found along a short hash chain.
  const auto size = static_cast<uint32_t>(data.size());
  // `head` holds the latest position for each hash, and `previous` links a position to the one
  // before it with the same hash.
  std::vector<uint32_t> head(size_t{1} << kHashBits, kNoPosition);
  std::vector<uint32_t> previous(kWindow, kNoPosition);
  auto insert = [&](uint32_t pos) {
    // The last two positions have no three bytes to hash.
    if (pos + kMinMatch > size) return;
    const uint32_t h = Hash3(&data[pos]);
    previous[pos % kWindow] = head[h];
    head[h] = pos;
  };
  uint32_t pos = 0;
  while (pos < size) {
    uint32_t best_length = 0;
    uint32_t best_distance = 0;
    if (pos + kMinMatch <= size) {
      const uint32_t limit = std::min(kMaxMatch, size - pos);
      // Every position on the chain lies before pos.
      uint32_t candidate = head[Hash3(&data[pos])];
      for (int chain = 0;
           candidate != kNoPosition && pos - candidate <= kWindow && chain < kMaxChain; ++chain) {
        const uint32_t length = CommonLength(&data[candidate], &data[pos], limit);
        // The chain runs from near to far, so on equal lengths the nearer match stays, whose
        // distance never needs more extra bits.
        if (length > best_length) {
          best_length = length;
          best_distance = pos - candidate;
          if (length == limit) break;
        }
        const uint32_t next = previous[candidate % kWindow];
        // The end of the chain, or a slot reused by a later position.
        if (next == kNoPosition || next >= candidate) break;
        candidate = next;
      }
    }
    if (best_length >= kMinMatch) {
      PutMatch(bits, best_length, best_distance);
      // Positions inside the match join the chains too, so that later matches can start there.
      for (uint32_t i = 0; i < best_length; ++i)
        insert(pos + i);
      pos += best_length;
    } else {
      PutLiteralOrLength(bits, data[pos]);
      insert(pos);
      ++pos;
    }
  }
  PutLiteralOrLength(bits, 256);  // end of block
  // The checksum starts on a whole byte and is appended past the BitWriter, so the waiting bits go
  // out first, filled up with zeros.
  bits.Finish();
  PutBigEndian(out, Adler32(data));
  return out;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  // Each row: filter type 0 (none), then its pixels as R, G, B.
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  // A picture 2 wide and 3 high takes 3 * (1 + 6) = 21 bytes.
  std::vector<uint8_t> raw(height * (1 + 3 * width));
  uint8_t* out = raw.data();
  for (size_t row = 0; row < height; ++row) {
    *out++ = 0;
    for (const Rgb c : std::span(image.pixels).subspan(row * width, width)) {
      *out++ = static_cast<uint8_t>(c >> 16);
      *out++ = static_cast<uint8_t>(c >> 8);
      *out++ = static_cast<uint8_t>(c);
    }
  }

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", ZlibCompress(raw));
  PutChunk(png, "IEND", {});
  return png;
}

bool PngWriter::Write(const std::string& path, const Image& image, std::string& error) {
  // Sizes are compared as well: 2 by 3 and 3 by 2 pictures of one colour have equal pixels.
  if (last_png_.empty() || image.width != last_image_.width || image.height != last_image_.height ||
      image.pixels != last_image_.pixels) {
    last_png_ = EncodePng(image);
    last_image_ = image;
  }
  const std::vector<uint8_t>& png = last_png_;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Closing flushes the buffered bytes, so a full disk may show only here.
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write the picture " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace vorlimba::sim
