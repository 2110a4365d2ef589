// The key script: one event a line, "<iteration> <key> <action>" or "<iteration> close".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/virtual_backend.h"

namespace vorlimba::sim {

struct ScriptResult {
  std::vector<ScriptEvent> events;
  std::string error;  // empty when the script is good; otherwise "FILE:LINE: what is wrong"
};

// Parses the text of a script; `name` is what error messages call it.
ScriptResult ParseScript(std::string_view text, const std::string& name);

// Reads and parses the script at `path` ("-": standard input).
ScriptResult LoadScript(const std::string& path);

}  // namespace vorlimba::sim
