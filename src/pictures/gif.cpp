#include "pictures/gif.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace vorlimba {

namespace {

void PutWord(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The fewest bits that number `count` colour-table entries (1 to 8; a table has 2^bits).
int TableBits(size_t count) {
  int bits = 1;
  while ((size_t{1} << bits) < count)
    ++bits;
  return bits;
}

// GIF's LZW: codes of growing width (from min_bits + 1 up to 12), packed from the low bit
// up; a clear code starts afresh whenever the table of 4096 strings is full.
class Lzw {
 public:
  explicit Lzw(int min_bits) : min_bits_(min_bits), clear_(1u << min_bits) { Reset(); }

  // The compressed form of `indices` (each below 2^min_bits), in the sub-blocks of at most
  // 255 bytes a GIF's image data is kept in, after its minimum code size.
  std::vector<uint8_t> Compress(std::span<const uint8_t> indices) {
    Put(clear_);
    if (!indices.empty()) {
      unsigned prefix = indices[0];
      for (const uint8_t index : indices.subspan(1)) {
        const uint32_t key = (prefix << 8) | index;
        size_t slot = Slot(key);
        while (keys_[slot] != 0 && keys_[slot] != key + 1)
          slot = (slot + 1) & (kSlots - 1);
        if (keys_[slot] != 0) {
          prefix = codes_[slot];
          continue;
        }
        Put(prefix);
        if (next_ < kMaxCodes) {
          keys_[slot] = key + 1;
          codes_[slot] = static_cast<uint16_t>(next_++);
        } else {
          Put(clear_);
          Reset();
        }
        prefix = index;
      }
      Put(prefix);
    }
    Put(clear_ + 1);  // the end of the data
    if (pending_bits_ > 0) packed_.push_back(static_cast<uint8_t>(pending_));

    std::vector<uint8_t> out;
    out.reserve(packed_.size() + packed_.size() / 255 + 3);
    out.push_back(static_cast<uint8_t>(min_bits_));
    for (size_t at = 0; at < packed_.size(); at += 255) {
      const size_t n = std::min<size_t>(255, packed_.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), packed_.begin() + static_cast<std::ptrdiff_t>(at),
                 packed_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
  }

 private:
  static constexpr unsigned kMaxCodes = 4096;
  static constexpr size_t kSlots = 8192;  // twice the most strings: short probe runs

  static size_t Slot(uint32_t key) { return (key * 2654435761u) >> 19; }

  void Reset() {
    std::fill(keys_.begin(), keys_.end(), 0);
    bits_ = min_bits_ + 1;
    next_ = clear_ + 2;
  }

  // Writes `code` at the current width. The width grows once the next free code would not fit
  // in it: the decoder, one string behind the encoder, widens at the same code.
  void Put(unsigned code) {
    pending_ |= code << pending_bits_;
    pending_bits_ += bits_;
    while (pending_bits_ >= 8) {
      packed_.push_back(static_cast<uint8_t>(pending_ & 0xFF));
      pending_ >>= 8;
      pending_bits_ -= 8;
    }
    if (code == clear_) {
      bits_ = min_bits_ + 1;
    } else if (next_ > (1u << bits_) - 1 && bits_ < 12) {
      ++bits_;
    }
  }

  int min_bits_;
  unsigned clear_;
  int bits_ = 0;
  unsigned next_ = 0;
  uint32_t pending_ = 0;
  int pending_bits_ = 0;
  std::vector<uint8_t> packed_;
  std::vector<uint32_t> keys_ = std::vector<uint32_t>(kSlots);  // key + 1 of each slot's string
  std::vector<uint16_t> codes_ = std::vector<uint16_t>(kSlots);
};

bool SamePicture(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

GifEncoder::GifEncoder(int width, int height, int scale)
    : width_(width), height_(height), scale_(scale), colours_{0} {}

bool GifEncoder::Add(const Image& picture, uint64_t centiseconds, std::string& error) {
  // The rectangle around what changed since the last picture: all of the first.
  const bool first = pictures_ == 0;
  Rect r{0, 0, width_, height_};
  if (!first) {
    r = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (picture.At(x, y) == last_.At(x, y)) continue;
        r.x0 = std::min(r.x0, x);
        r.x1 = std::max(r.x1, x + 1);
        r.y0 = std::min(r.y0, y);
        r.y1 = std::max(r.y1, y + 1);
      }
    }
    if (r.x1 == 0) {
      Extend(centiseconds);
      return true;
    }
  }

  // The rectangle with its unchanged pixels transparent, or drawn again: whichever is smaller
  // (transparency makes long runs of one index where little changed, and breaks up the
  // picture's own runs where much did). Only the first may fit when the rectangle holds more
  // colours than a table, but its changed pixels do not.
  Coded coded;
  std::string too_many;
  bool coded_any = Code(picture, r, false, coded, too_many);
  if (!first) {
    Coded see_through;
    if (Code(picture, r, true, see_through, too_many) &&
        (!coded_any || see_through.image.size() < coded.image.size())) {
      coded = std::move(see_through);
      coded_any = true;
    }
  }
  if (!coded_any) {
    error = too_many;
    return false;
  }
  colours_.insert(colours_.end(), coded.added.begin(), coded.added.end());

  // The frame: its control block (drawn over the picture before it, and where it is
  // transparent, entry 0 is), then its image.
  body_.insert(body_.end(), {0x21, 0xF9, 0x04, static_cast<uint8_t>(coded.transparent ? 5 : 4)});
  last_delay_at_ = body_.size();
  last_delay_ = 0;
  PutWord(body_, 0);
  body_.insert(body_.end(), {0x00, 0x00});
  body_.insert(body_.end(), coded.image.begin(), coded.image.end());

  last_ = picture;
  ++pictures_;
  Extend(centiseconds);
  return true;
}

bool GifEncoder::Code(const Image& picture, const Rect& r, bool transparent, Coded& out,
                      std::string& error) const {
  auto unchanged = [&](int x, int y) { return transparent && picture.At(x, y) == last_.At(x, y); };
  // Its colours: from the shared table, or, when that cannot take them all, from a table of
  // the picture's own. Entry 0 stands for a pixel that did not change.
  std::unordered_map<Rgb, uint8_t> shared;
  for (size_t i = 1; i < colours_.size(); ++i)
    shared.emplace(colours_[i], static_cast<uint8_t>(i));
  std::vector<Rgb> own{0};
  std::unordered_map<Rgb, uint8_t> own_index;
  std::vector<Rgb> added;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const Rgb c = picture.At(x, y);
      if (unchanged(x, y) || own_index.contains(c)) continue;
      if (own.size() == 256) {
        error = "more than 255 colours, more than a GIF's picture can hold";
        return false;
      }
      own_index.emplace(c, static_cast<uint8_t>(own.size()));
      own.push_back(c);
      if (!shared.contains(c)) added.push_back(c);
    }
  }
  const bool local = colours_.size() + added.size() > 256;
  if (!local) {
    for (size_t i = 0; i < added.size(); ++i)
      shared.emplace(added[i], static_cast<uint8_t>(colours_.size() + i));
    out.added = std::move(added);
  }
  const std::unordered_map<Rgb, uint8_t>& index = local ? own_index : shared;

  // The rectangle's pixels, each a scale x scale square.
  const auto k = static_cast<size_t>(scale_);
  const size_t columns = static_cast<size_t>(r.x1 - r.x0) * k;
  std::vector<uint8_t> indices;
  indices.reserve(columns * static_cast<size_t>(r.y1 - r.y0) * k);
  unsigned highest = 0;
  std::vector<uint8_t> row(columns);
  for (int y = r.y0; y < r.y1; ++y) {
    size_t at = 0;
    for (int x = r.x0; x < r.x1; ++x) {
      const uint8_t i = unchanged(x, y) ? 0 : index.at(picture.At(x, y));
      highest = std::max<unsigned>(highest, i);
      for (size_t n = 0; n < k; ++n)
        row[at++] = i;
    }
    for (size_t n = 0; n < k; ++n)
      indices.insert(indices.end(), row.begin(), row.end());
  }

  // Where it lies, its own table if it has one, and its pixels.
  std::vector<uint8_t>& image = out.image;
  image.push_back(0x2C);
  PutWord(image, static_cast<unsigned>(r.x0 * scale_));
  PutWord(image, static_cast<unsigned>(r.y0 * scale_));
  PutWord(image, static_cast<unsigned>((r.x1 - r.x0) * scale_));
  PutWord(image, static_cast<unsigned>((r.y1 - r.y0) * scale_));
  int code_bits = std::max(2, TableBits(highest + 1));
  if (local) {
    const int bits = TableBits(own.size());
    code_bits = std::max(2, bits);
    image.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    own.resize(size_t{1} << bits, 0);
    for (const Rgb c : own)
      image.insert(image.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c)});
  } else {
    image.push_back(0x00);
  }
  const std::vector<uint8_t> data = Lzw(code_bits).Compress(indices);
  image.insert(image.end(), data.begin(), data.end());
  out.transparent = transparent;
  return true;
}

void GifEncoder::Extend(uint64_t centiseconds) {
  while (centiseconds > 0) {
    if (last_delay_ == kGifMaxDelay) PutStillFrame(0);
    const uint64_t take = std::min<uint64_t>(centiseconds, kGifMaxDelay - last_delay_);
    last_delay_ = static_cast<uint16_t>(last_delay_ + take);
    body_[last_delay_at_] = static_cast<uint8_t>(last_delay_ & 0xFF);
    body_[last_delay_at_ + 1] = static_cast<uint8_t>(last_delay_ >> 8);
    centiseconds -= take;
  }
}

void GifEncoder::PutStillFrame(uint16_t centiseconds) {
  // One transparent pixel, drawn over the last picture: it stays as it is.
  body_.insert(body_.end(), {0x21, 0xF9, 0x04, 0x05});
  last_delay_at_ = body_.size();
  last_delay_ = centiseconds;
  PutWord(body_, centiseconds);
  body_.insert(body_.end(), {0x00, 0x00, 0x2C});
  for (const unsigned v : {0u, 0u, 1u, 1u})
    PutWord(body_, v);
  body_.push_back(0x00);
  const uint8_t transparent = 0;
  const std::vector<uint8_t> data = Lzw(2).Compress(std::span(&transparent, 1));
  body_.insert(body_.end(), data.begin(), data.end());
}

std::vector<uint8_t> GifEncoder::Finish() const {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, static_cast<unsigned>(width_ * scale_));
  PutWord(out, static_cast<unsigned>(height_ * scale_));
  const int bits = TableBits(colours_.size());
  out.insert(out.end(), {static_cast<uint8_t>(0xF0 | (bits - 1)), 0x00, 0x00});
  std::vector<Rgb> table = colours_;
  table.resize(size_t{1} << bits, 0);
  for (const Rgb c : table)
    out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                           static_cast<uint8_t>(c)});
  // It loops for ever.
  const std::string_view application = "NETSCAPE2.0";
  out.insert(out.end(), {0x21, 0xFF, 0x0B});
  out.insert(out.end(), application.begin(), application.end());
  out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  out.insert(out.end(), body_.begin(), body_.end());
  out.push_back(0x3B);
  return out;
}

bool GifClip::Show(const Image& picture, uint64_t at_ms, std::string& error) {
  if (!started_) {
    started_ = true;
    start_ms_ = waiting_ms_ = at_ms;
    waiting_ = picture;
    return true;
  }
  if (SamePicture(picture, waiting_)) return true;
  if (!Close(at_ms, false, error)) return false;
  waiting_ = picture;
  return true;
}

bool GifClip::End(uint64_t at_ms, std::string& error) {
  if (!started_) {
    error = "the clip has no picture";
    return false;
  }
  return Close(at_ms, true, error);
}

bool GifClip::Close(uint64_t at_ms, bool last, std::string& error) {
  const uint64_t shown = Hundredths(at_ms) - Hundredths(waiting_ms_);
  const bool any = encoder_.pictures() > 0;
  if (shown < 2 && !last) return true;  // the next picture is shown from waiting_ms_ on
  waiting_ms_ = at_ms;
  if (any && (SamePicture(waiting_, encoder_.last()) || shown < 2)) {
    // The same picture as the last one kept; or the clip's very last, too short to show, whose
    // time goes to the one before it since none comes after.
    encoder_.Extend(shown);
    return true;
  }
  return encoder_.Add(waiting_, std::max<uint64_t>(shown, 1), error);
}

}  // namespace vorlimba
