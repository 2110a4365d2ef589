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

// Reads and parses the recording at `path` ("-": standard input): a script whose first event
// line is "0 recording". A script that is good but not a recording is refused like a bad one,
// with one line: its timer ran on a clock, which only the simulator can repeat.
ScriptResult LoadRecording(const std::string& path);

}  // namespace vorlimba
