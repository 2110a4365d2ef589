// A recording as a link: the page's address, then "#run=" and the recording in a compact form
// (docs/run-links.md): a form byte, then the events as bytes, deflated by zlib, all of it in
// base64url. The page, the window and the simulator all read it, so a run played in one
// replays in the others; the address's fragment never reaches a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/events.h"
#include "platform/script/script.h"

namespace vorlimba {

// What comes before the compact form in a link.
inline constexpr std::string_view kRunMark = "#run=";

// The form written, and the only one read.
inline constexpr uint8_t kRunForm = 1;

// The most a link's events may take once inflated: about as many events as the largest key
// script's file holds (a line is 8 bytes at the least). More is a damaged link, not a run to
// hold in memory.
inline constexpr size_t kMaxRunBytes = kMaxScriptBytes / 8;

// The events' bytes deflated into a zlib stream (RFC 1950), and such a stream, whole and alone,
// inflated; none when it is cut short, damaged, followed by more, or inflates to more than
// kMaxRunBytes. The programs do it with zlib; the page, which has no zlib, with its browser's
// own compression streams.
std::vector<uint8_t> DeflateRun(const std::vector<uint8_t>& raw);
std::optional<std::vector<uint8_t>> InflateRun(const uint8_t* packed, size_t size);

// The compact form of `recording`, the text that follows "#run=". `recording` is a parsed
// recording (its Recording mark first); the mark itself is not kept, every link being one.
std::string EncodeRun(const std::vector<ScriptEvent>& recording);

// `page` (an address; any fragment of it dropped) with `recording` after "#run=".
std::string RunLink(std::string_view page, const std::vector<ScriptEvent>& recording);

// Whether `text` is a link rather than a key script: one line, white space around it aside,
// holding "#run=", and not a comment line (one that starts with '#' but not with "#run=").
// A key script has no '#' but at the start of a comment line.
bool IsRunLink(std::string_view text);

// The recording in `link`, which holds "#run=" and the compact form after it (white space
// after it is ignored). A link that is not base64url, cut short, damaged, or in a form this
// version does not read gives no events and one printable line, "NAME: what is wrong".
ScriptResult DecodeRunLink(std::string_view link, std::string_view name);

// LoadScript, also reading a file that holds a link, as the recording in it.
ScriptResult LoadScriptOrLink(const std::string& path);

// LoadRecording, also reading a file that holds a link; and `source` may be a link itself
// (anything that holds "#run=").
ScriptResult LoadRecordingOrLink(const std::string& source);

}  // namespace vorlimba
