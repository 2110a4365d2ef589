// The key script: one event a line, "<iteration> <key> <action>", "<iteration> close",
// "<iteration> tick", and "0 recording" as the first event line of a recording.
#pragma once

#include <cstddef>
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

// The most a script may hold: a larger file, or a longer line, is a bad script. A recording of
// a whole game is a few hundred kilobytes, its lines a few dozen bytes; a limit keeps a file
// that never ends (a device, a runaway pipe) from being read without end.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;
inline constexpr size_t kMaxScriptLineBytes = 4096;

// Parses the bytes of a script; `name` is what error lines call it.
ScriptResult ParseScript(std::string_view text, std::string_view name);

// Reads and parses the script at `path` ("-": standard input). Error lines name it quoted
// ("'path':3: ..."), or as <stdin>. Reading stops at the first line too long, or past
// kMaxScriptBytes.
ScriptResult LoadScript(const std::string& path);

// The reading half of LoadScript: the bytes of the script at `path` in `text`. False, with one
// line in `error`, when it cannot be read or is larger than a script may be.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// What error lines call the script at `path`: quoted, or <stdin>.
std::string ScriptName(const std::string& path);

// Reads and parses the recording at `path` ("-": standard input): a script whose first event
// line is "0 recording". A script that is good but not a recording is refused like a bad one,
// with one line: its timer ran on a clock, which only the simulator can repeat.
ScriptResult LoadRecording(const std::string& path);

// `result`, the script read from `path`, or the refusal above when it is good but not a
// recording.
ScriptResult NotARecording(ScriptResult result, const std::string& path);

}  // namespace vorlimba
