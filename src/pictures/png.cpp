#include "pictures/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>

namespace vorlimba {

namespace {

// zlib's level 3: twice as fast as the default level 6, for files half as large again (two
// kilobytes or so a frame), so a run that writes every frame stays fast.
constexpr int kLevel = 3;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: its length, its type, its body, and the CRC of its type and body.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> body) {
  PutBigEndian(out, static_cast<uint32_t>(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const std::span<const uint8_t> covered = std::span(out).subspan(start);
  PutBigEndian(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), covered.data(),
                                                static_cast<uInt>(covered.size()))));
}

// A complete zlib stream holding `raw`. Failing here means zlib ran out of memory.
std::vector<uint8_t> Deflate(std::span<const uint8_t> raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), kLevel) != Z_OK)
    throw std::bad_alloc();
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
  // Each row: filter type 0 (none), then its pixels as R, G, B.
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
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
  PutChunk(png, "IDAT", Deflate(raw));
  PutChunk(png, "IEND", {});
  return png;
}

bool PngWriter::Write(const std::string& path, const Image& image, std::string& reason) {
  if (last_png_.empty() || image.width != last_image_.width || image.height != last_image_.height ||
      image.pixels != last_image_.pixels) {
    last_png_ = EncodePng(image);
    last_image_ = image;
  }
  const std::vector<uint8_t>& png = last_png_;
  // A picture file is written under a hidden name beside its own and renamed when it is
  // whole, so a full disk or a size limit never leaves a cut-off picture under its name. What
  // is not a file (/dev/null, a pipe) is written as it is: it is never replaced.
  const std::filesystem::path whole(path);
  std::error_code ec;
  const std::filesystem::file_type kind = std::filesystem::status(whole, ec).type();
  const bool in_place = kind != std::filesystem::file_type::regular &&
                        kind != std::filesystem::file_type::not_found &&
                        kind != std::filesystem::file_type::none;
  std::filesystem::path part = whole;
  if (!in_place)
    part.replace_filename(std::string(1, '.').append(whole.filename().string()) + ".part");
  std::FILE* f = std::fopen(part.string().c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  int error = ok ? 0 : errno;
  if (f != nullptr && std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !in_place) std::filesystem::rename(part, whole, ec);
  if (ok && !ec) return true;
  reason = ok ? ec.message() : std::strerror(error);
  if (f != nullptr && !in_place) std::filesystem::remove(part, ec);
  return false;
}

}  // namespace vorlimba
