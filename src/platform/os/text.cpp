/*
 * Parses bounded decimal numbers and makes raw bytes fit for error lines, with Quote cutting first
 * and then escaping through Printable.
 */
#include "platform/os/text.h"

#include <algorithm>
#include <charconv>

namespace vorlimba {

std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t max) {
  // all_of is true of an empty range, so empty text needs its own test.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  // A number past 64 bits shows in ec; `max` stops smaller ones.
  if (ec != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // High half first: a newline, byte 10, becomes \x0a.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

std::string Quote(std::string_view text, size_t limit) {
  const bool cut = text.size() > limit;
  std::string out = "'";
  // The limit counts bytes before escaping: 80 newlines pass uncut as 320 characters.
  out += Printable(text.substr(0, limit));
  out += cut ? "'..." : "'";
  return out;
}

}  // namespace vorlimba
