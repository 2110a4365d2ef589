// The key script: one event a line, "<iteration> <key> <action>", "<iteration> close",
// "<iteration> tick", and "0 recording" as the first event line of a recording.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/script/events.h"

namespace vorlimba {

struct ScriptResult {
  // In file order; a recording's first event is its Recording mark.
  std::vector<ScriptEvent> events;
  // Empty when the script is good; otherwise one printable line, "NAME:LINE: what is wrong".
  std::string error;
};

// Parses the bytes of a script; `name` is what error lines call it.
ScriptResult ParseScript(std::string_view text, std::string_view name);

// Reads and parses the script at `path` ("-": standard input).
ScriptResult LoadScript(const std::string& path);

}  // namespace vorlimba
