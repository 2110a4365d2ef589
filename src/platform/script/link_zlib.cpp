// A run's events deflated and inflated by zlib, as the programs do it.
#include <zlib.h>

#include <algorithm>
#include <new>

#include "platform/script/link.h"

namespace vorlimba {

std::vector<uint8_t> DeflateRun(const std::vector<uint8_t>& raw) {
  // compressBound gives the worst case, so the output always has room. compress2 then overwrites
  // `size` with the length really used, which the resize below needs.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::bad_alloc();
  }
  out.resize(size);
  return out;
}

std::optional<std::vector<uint8_t>> InflateRun(const uint8_t* packed, size_t size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(packed);
  z.avail_in = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK) {
    // Stopping at the limit leaves the status short of Z_STREAM_END, so an oversized stream is
    // refused below without growing further.
    if (out.size() >= kMaxRunBytes) break;
    const size_t had = out.size();
    out.resize(std::min(kMaxRunBytes, had + 65536));
    z.next_out = out.data() + had;
    z.avail_out = static_cast<uInt>(out.size() - had);
    status = inflate(&z, Z_NO_FLUSH);
    // Cuts off what inflate did not fill, so the next round appends right after the real data.
    out.resize(out.size() - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
  }
  // Input left after the stream's end also counts as damage.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace vorlimba
