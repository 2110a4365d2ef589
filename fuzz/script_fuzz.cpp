// Feeds any bytes to the key-script parser. Besides not crashing, it must give either events
// that obey the script's rules or one short printable error line, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/script/script.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vorlimba::ScriptEvent;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vorlimba::ScriptResult result = vorlimba::ParseScript(text, "fuzz.keys");
  if (!result.error.empty()) {
    Require(result.events.empty());
    Require(result.error.size() < 600);
    for (const char c : result.error)
      Require(c >= ' ' && c <= '~');
    return 0;
  }
  const bool recording = vorlimba::IsRecording(result.events);
  for (size_t i = 0; i < result.events.size(); ++i) {
    const ScriptEvent& e = result.events[i];
    if (i > 0) Require(e.iteration >= result.events[i - 1].iteration);
    Require(e.iteration <= 9223372036854775807u);
    Require((e.action == ScriptEvent::Action::Recording) == (recording && i == 0));
    if (e.action == ScriptEvent::Action::Tick) {
      Require(recording && e.iteration >= 1);
      for (size_t j = 0; j < i; ++j) {
        const ScriptEvent& before = result.events[j];
        Require(before.action != ScriptEvent::Action::Tick || before.iteration != e.iteration);
      }
    }
  }
  return 0;
}
