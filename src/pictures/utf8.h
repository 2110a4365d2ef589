// UTF-8, as the font draws it and the key script checks it.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorlimba {

// What NextUtf8Char gives for a malformed sequence.
inline constexpr char32_t kNotAChar = 0xFFFFFFFF;

// Reads the next character of `text` from `pos`, which must lie inside it, and moves `pos` past
// it. A malformed sequence (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF) gives kNotAChar and is skipped as far as its longest
// valid-looking start, so the byte that broke it begins the next character.
constexpr char32_t NextUtf8Char(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;

  int more = 0;
  char32_t value = 0;
  unsigned char low = 0x80;  // the range the first continuation byte must lie in
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return kNotAChar;
  }
  for (int i = 0; i < more; ++i) {
    if (pos >= text.size()) return kNotAChar;
    const unsigned char next = byte(pos);
    if (next < low || next > high) return kNotAChar;
    value = (value << 6) | (next & 0x3Fu);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

// Where the first byte that breaks UTF-8 lies in `text`, or npos when all of it is good.
constexpr size_t FirstBadUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    if (NextUtf8Char(text, pos) == kNotAChar) return start;
  }
  return std::string_view::npos;
}

}  // namespace vorlimba
