#include "platform/session_log.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/keys.h"

namespace vorlimba {

namespace {

// What an event is, in the low four bits of its number: a key down (0-3) or up (4-7) in the
// order of kKeys, the tick, the close.
constexpr std::array<Key, 4> kKeys = {Key::Return, Key::Left, Key::Right, Key::Space};
constexpr uint8_t kTick = 8;
constexpr uint8_t kClose = 9;

// The line's text after its iteration: "Return down", "tick", ...
std::string What(uint8_t code) {
  if (code == kTick) return "tick";
  if (code == kClose) return "close";
  std::string what(KeyName(kKeys[code % 4]));
  return what + (code < 4 ? " down" : " up");
}

size_t Digits(uint64_t n) {
  size_t digits = 1;
  for (; n >= 10; n /= 10)
    ++digits;
  return digits;
}

}  // namespace

bool SessionLog::AddKey(uint64_t iteration, Key key, bool down) {
  for (uint8_t k = 0; k < kKeys.size(); ++k) {
    if (kKeys[k] == key) return Add(iteration, static_cast<uint8_t>(down ? k : k + 4));
  }
  return !full_;  // not a key of the game's: no line of a recording
}

bool SessionLog::AddTick(uint64_t iteration) {
  return Add(iteration, kTick);
}

bool SessionLog::AddClose(uint64_t iteration) {
  return Add(iteration, kClose);
}

size_t SessionLog::held() const {
  return blocks_.size() * kBlockBytes;
}

bool SessionLog::Add(uint64_t iteration, uint8_t code) {
  if (full_) return false;
  // The iterations since the last event, with the event's code below them: a number far
  // larger than a game could ever reach ends the log rather than wrap.
  const uint64_t delta = iteration >= last_iteration_ ? iteration - last_iteration_ : 0;
  const size_t line = Digits(iteration) + 1 + What(code).size() + 1;
  std::array<uint8_t, 10> encoded{};
  size_t size = 0;
  if (delta < (uint64_t{1} << 59)) {
    for (uint64_t value = (delta << 4) | code;; value >>= 7) {
      encoded[size++] = static_cast<uint8_t>((value & 0x7f) | (value >= 0x80 ? 0x80 : 0));
      if (value < 0x80) break;
    }
  }
  if (size == 0 || bytes_ + size > kMaxBytes || text_bytes_ + line > kMaxTextBytes) {
    full_ = true;
    return false;
  }
  for (size_t i = 0; i < size; ++i, ++bytes_) {
    if (bytes_ % kBlockBytes == 0) blocks_.push_back(std::make_unique<uint8_t[]>(kBlockBytes));
    blocks_.back()[bytes_ % kBlockBytes] = encoded[i];
  }
  text_bytes_ += line;
  last_iteration_ = std::max(last_iteration_, iteration);
  ++events_;
  return true;
}

bool SessionLog::Lines(uint64_t last, bool with_close,
                       const std::function<bool(std::string_view piece)>& out) const {
  std::string piece;
  uint64_t iteration = 0;
  uint64_t value = 0;
  int shift = 0;
  for (size_t at = 0; at < bytes_; ++at) {
    const uint8_t byte = blocks_[at / kBlockBytes][at % kBlockBytes];
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    shift += 7;
    if ((byte & 0x80) != 0) continue;
    iteration += value >> 4;
    const auto code = static_cast<uint8_t>(value & 0xf);
    value = 0;
    shift = 0;
    if (iteration > last) break;
    if (code == kClose && !with_close) continue;
    piece += std::to_string(iteration);
    piece += ' ';
    piece += What(code);
    piece += '\n';
    if (piece.size() >= kPieceBytes - 64) {
      if (!out(piece)) return false;
      piece.clear();
    }
  }
  return piece.empty() || out(piece);
}

}  // namespace vorlimba
