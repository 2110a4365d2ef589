/*
 * Turns a parsed recording into a link's text and back. EncodeRun packs the events into bytes of
 * kind and gap, deflates them, puts the form byte in front and spells it all in base64url;
 * DecodeRunLink takes those steps in reverse and stops with an error at the first that fails. Both
 * sides share the kind numbers, the key order and the alphabet, so changing any of them makes
 * existing links read wrongly. The loaders at the end use the mark to tell a link from a key
 * script.
 */
#include "platform/script/link.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/keys.h"
#include "platform/os/text.h"

namespace vorlimba {

namespace {

using Action = ScriptEvent::Action;

// Each event is one byte, its kind in the high four bits and in the low four how many
// iterations after the event before it (the first: after iteration 0) it comes; 15 there
// means a longer gap, whose excess over 15 follows in 7-bit groups, lowest first, the high bit
// set on all but the last.
constexpr unsigned kLongGap = 15;

// Kinds 0 and 1 are a tick and a close; then down, up and tap, each for the keys in the order
// of kKeys.
constexpr unsigned kTick = 0;
constexpr unsigned kClose = 1;
constexpr unsigned kFirstKeyKind = 2;
constexpr std::array<Key, 4> kKeys = {Key::Return, Key::Left, Key::Right, Key::Space};
// 2 + 3 * 4 = 14, which still fits the four bits of a kind; 14 and 15 are left over, and
// DecodeRunLink refuses them.
constexpr unsigned kKinds = kFirstKeyKind + 3 * kKeys.size();

unsigned KeyNumber(Key key) {
  for (unsigned i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return i;
  }
  return 0;
}

unsigned Kind(const ScriptEvent& e) {
  switch (e.action) {
    case Action::Tick:
      return kTick;
    case Action::Close:
      return kClose;
    case Action::Down:
      return kFirstKeyKind + KeyNumber(e.key);
    case Action::Up:
      return kFirstKeyKind + 4 + KeyNumber(e.key);
    case Action::Tap:
      return kFirstKeyKind + 8 + KeyNumber(e.key);
    case Action::Recording:
      break;
  }
  return kKinds;  // never written
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64Url(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Rounds up to the unpadded length: 1 byte takes 2 characters, 2 take 3, and 3 take 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    // A group of n bytes fills n + 1 characters, the last one padded with zero bits when n is
    // below 3.
    for (size_t c = 0; c < n + 1; ++c)
      out.push_back(kAlphabet[(group >> (18 - 6 * c)) & 63]);
  }
  return out;
}

// The bytes of base64url `text` (no padding); none, with the first bad character's place in
// `bad_at`, when it is not base64url.
std::optional<std::vector<uint8_t>> FromBase64Url(std::string_view text, size_t& bad_at) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t group = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t value = kAlphabet.find(text[i]);
    if (value == std::string_view::npos) {
      bad_at = i;
      return std::nullopt;
    }
    // Six bits come in per character and eight go out per byte: after two characters there are 12
    // bits, so one byte leaves and 4 bits wait for the next character.
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(group >> bits));
      group &= (1u << bits) - 1;
    }
  }
  // One character alone cannot end a text: it holds less than a byte.
  if (text.size() % 4 == 1) {
    bad_at = text.size();
    return std::nullopt;
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

std::string EncodeRun(const std::vector<ScriptEvent>& recording) {
  std::vector<uint8_t> raw;
  uint64_t last = 0;
  for (const ScriptEvent& e : recording) {
    if (e.action == Action::Recording) continue;
    // The events must be in order of iteration: the subtraction is unsigned, and a step back would
    // wrap to a huge gap.
    uint64_t gap = e.iteration - last;
    last = e.iteration;
    const auto kind = static_cast<uint8_t>(Kind(e) << 4);
    if (gap < kLongGap) {
      raw.push_back(static_cast<uint8_t>(kind | gap));
      continue;
    }
    // A tick 215 iterations after the last event leaves an excess of 200, written as 0x0F, 0xC8,
    // 0x01. A gap of exactly 15 still needs its one following byte, a zero.
    raw.push_back(static_cast<uint8_t>(kind | kLongGap));
    gap -= kLongGap;
    while (gap >= 0x80) {
      raw.push_back(static_cast<uint8_t>(0x80 | (gap & 0x7F)));
      gap >>= 7;
    }
    raw.push_back(static_cast<uint8_t>(gap));
  }
  // The form byte stays outside the deflated data, so a reader can check it before inflating
  // anything.
  std::vector<uint8_t> packed = {kRunForm};
  const std::vector<uint8_t> deflated = DeflateRun(raw);
  packed.insert(packed.end(), deflated.begin(), deflated.end());
  return Base64Url(packed);
}

std::string RunLink(std::string_view page, const std::vector<ScriptEvent>& recording) {
  return std::string(page.substr(0, page.find('#'))) + std::string(kRunMark) + EncodeRun(recording);
}

bool IsRunLink(std::string_view text) {
  // A text file may begin with a byte order mark, which would otherwise hide a leading '#' from
  // the test below.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  text = Trimmed(text);
  // A line that starts with '#' is a script's comment, unless it is the fragment alone.
  if (text.starts_with('#') && !text.starts_with(kRunMark)) return false;
  return text.find('\n') == std::string_view::npos && text.find(kRunMark) != std::string_view::npos;
}

ScriptResult DecodeRunLink(std::string_view link, std::string_view name) {
  ScriptResult result;
  // Events read before the fault are dropped, so a failed result never holds part of a run.
  auto fail = [&](const std::string& what) {
    result.events.clear();
    result.error = Printable(name) + ": " + what;
    return result;
  };
  const size_t mark = link.find(kRunMark);
  if (mark == std::string_view::npos) return fail("not a run's link (it has no '#run=')");
  const std::string_view text = Trimmed(link.substr(mark + kRunMark.size()));
  size_t bad_at = 0;
  const std::optional<std::vector<uint8_t>> packed = FromBase64Url(text, bad_at);
  if (!packed) {
    // A bad character's place is always below the size; FromBase64Url gives the size itself only
    // for a length that cannot be whole.
    if (bad_at == text.size()) return fail("the run's link is cut short");
    return fail("the run's link is not base64url: " + Quote(text.substr(bad_at, 1)) +
                " at character " + std::to_string(bad_at + 1) + " after '#run='");
  }
  if (packed->empty()) return fail("the run's link holds nothing after '#run='");
  if ((*packed)[0] != kRunForm) {
    return fail("the run's link is in form " + std::to_string((*packed)[0]) +
                ", which this version does not know (it reads form " + std::to_string(kRunForm) +
                ")");
  }
  const std::optional<std::vector<uint8_t>> raw =
      InflateRun(packed->data() + 1, packed->size() - 1);
  if (!raw) return fail("the run's link is cut short or damaged (its data does not inflate)");

  // Puts back the mark that EncodeRun leaves out, so that IsRecording holds for the result. The
  // key is unused.
  result.events.push_back({0, Action::Recording, Key::Return});
  uint64_t iteration = 0;
  std::optional<uint64_t> last_tick;
  for (size_t i = 0; i < raw->size();) {
    const uint8_t byte = (*raw)[i++];
    const unsigned kind = byte >> 4;
    uint64_t gap = byte & 0x0F;
    if (gap == kLongGap) {
      uint64_t more = 0;
      for (int shift = 0;; shift += 7) {
        // Shifts 0 to 56 allow nine groups, 63 bits in all, so neither the shift nor adding the 15
        // can overflow 64 bits.
        if (i == raw->size() || shift > 56) return fail("the run's link is damaged (a gap)");
        const uint8_t group = (*raw)[i++];
        more |= uint64_t{group & 0x7Fu} << shift;
        if ((group & 0x80) == 0) break;
      }
      gap += more;
    }
    // Compared by subtraction, since adding first could overflow; `iteration` never passes
    // kMaxWholeNumber, so the difference cannot wrap.
    if (gap > kMaxWholeNumber - iteration) {
      return fail("the run's link is damaged (an iteration past " +
                  std::to_string(kMaxWholeNumber) + ")");
    }
    iteration += gap;
    // Starts out as a close, so that kind needs no branch of its own below.
    ScriptEvent event{iteration, Action::Close, Key::Return};
    if (kind == kTick) {
      // Ticks are refused at iteration 0, and an iteration holds one at most.
      if (iteration == 0 || last_tick == iteration) {
        return fail("the run's link is damaged (a tick at iteration " + std::to_string(iteration) +
                    ")");
      }
      last_tick = iteration;
      event.action = Action::Tick;
    } else if (kind >= kFirstKeyKind && kind < kKinds) {
      // Undoes Kind: kind 7 gives k = 5, so 5 / 4 = 1 is Up and 5 % 4 = 1 is Left.
      const unsigned k = kind - kFirstKeyKind;
      static constexpr std::array<Action, 3> kActions = {Action::Down, Action::Up, Action::Tap};
      event.action = kActions[k / 4];
      event.key = kKeys[k % 4];
    } else if (kind != kClose) {
      return fail("the run's link is damaged (an event of kind " + std::to_string(kind) + ")");
    }
    result.events.push_back(event);
  }
  return result;
}

ScriptResult LoadScriptOrLink(const std::string& path) {
  std::string text;
  ScriptResult result;
  if (!ReadScriptFile(path, text, result.error)) return result;
  if (IsRunLink(text)) return DecodeRunLink(text, ScriptName(path));
  return ParseScript(text, ScriptName(path));
}

ScriptResult LoadRecordingOrLink(const std::string& source) {
  // Anything holding the mark is decoded as it stands and never opened as a file, even if a file
  // has that name.
  if (source.find(kRunMark) != std::string::npos) return DecodeRunLink(source, Quote(source));
  return NotARecording(LoadScriptOrLink(source), source);
}

}  // namespace vorlimba
