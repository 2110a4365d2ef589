// The text forms that the command lines, the key script, the recorder and the settings share:
// whole numbers, and the way an error line shows what a user wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlimba {

// The largest whole number either of them accepts: 2^63 - 1.
inline constexpr uint64_t kMaxWholeNumber = 9223372036854775807u;

// A whole number written with the digits 0-9 only (no sign, no spaces), at most `max`.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t max = kMaxWholeNumber);

// `text` as it may appear on a terminal: every byte outside printable ASCII as \xNN, so that no
// escape sequence or NUL of a bad file reaches the screen raw.
std::string Printable(std::string_view text);

// How many bytes of what it names an error line quotes at most.
inline constexpr size_t kQuoteLimit = 80;

// No limit: a path the program itself will use is shown whole, so the user can find the file.
inline constexpr size_t kQuoteAll = SIZE_MAX;

// `text` in single quotes for an error line, made printable; past `limit` bytes it is cut short
// and marked with "..." after the closing quote.
std::string Quote(std::string_view text, size_t limit = kQuoteLimit);

}  // namespace vorlimba
