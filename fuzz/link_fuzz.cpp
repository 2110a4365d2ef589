// Feeds any bytes to the reader of a run's link: as the events a link holds (deflated and put in
// base64url here, so that the fuzzer reaches the events' reader past zlib's checksum), or, when
// the first byte is odd, as the text after "#run=" itself. Besides not crashing, it must give
// either a recording that obeys a recording's rules, and that the link of it reads back the
// same, or one short printable error line, never both.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/link.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Base64Url(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t group = 0;
  int bits = 0;
  for (const uint8_t b : bytes) {
    group = (group << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(group >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(group << (6 - bits)) & 63]);
  return out;
}

bool Same(const vorlimba::ScriptEvent& a, const vorlimba::ScriptEvent& b) {
  using Action = vorlimba::ScriptEvent::Action;
  const bool keyed = a.action == Action::Down || a.action == Action::Up || a.action == Action::Tap;
  return a.iteration == b.iteration && a.action == b.action && (!keyed || a.key == b.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vorlimba::ScriptEvent;
  if (size == 0) return 0;
  std::string link(vorlimba::kRunMark);
  if ((data[0] & 1) != 0) {
    link.append(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    std::vector<uint8_t> packed = {vorlimba::kRunForm};
    uLongf packed_size = compressBound(static_cast<uLong>(size - 1));
    packed.resize(1 + packed_size);
    Require(compress2(packed.data() + 1, &packed_size, data + 1, static_cast<uLong>(size - 1),
                      Z_DEFAULT_COMPRESSION) == Z_OK);
    packed.resize(1 + packed_size);
    link += Base64Url(packed);
  }

  const vorlimba::ScriptResult result = vorlimba::DecodeRunLink(link, "fuzz.link");
  if (!result.error.empty()) {
    Require(result.events.empty());
    Require(result.error.size() < 600);
    for (const char c : result.error)
      Require(c >= ' ' && c <= '~');
    return 0;
  }
  const std::vector<ScriptEvent>& events = result.events;
  Require(vorlimba::IsRecording(events));
  for (size_t i = 1; i < events.size(); ++i) {
    const ScriptEvent& e = events[i];
    Require(e.action != ScriptEvent::Action::Recording);
    Require(e.iteration >= events[i - 1].iteration && e.iteration <= 9223372036854775807u);
    if (e.action == ScriptEvent::Action::Tick) {
      Require(e.iteration >= 1);
      for (size_t j = i - 1; j >= 1 && events[j].iteration == e.iteration; --j)
        Require(events[j].action != ScriptEvent::Action::Tick);
    }
  }
  // The link of what was read reads back the same.
  const vorlimba::ScriptResult again =
      vorlimba::DecodeRunLink(std::string(vorlimba::kRunMark) + vorlimba::EncodeRun(events), "");
  Require(again.error.empty() && again.events.size() == events.size());
  for (size_t i = 0; i < events.size(); ++i)
    Require(Same(again.events[i], events[i]));
  return 0;
}
