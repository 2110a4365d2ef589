// The settings file on the disk, one implementation for each kind of system: where it lives,
// reading it, and replacing it whole; what a settings file must be to be read is told once,
// in settings_file.cpp. settings.cpp holds everything else of the settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/os/files.h"

namespace vorlimba::app {

// A settings file is a few short lines; anything much longer is not ours.
constexpr size_t kMaxSettingsFileSize = 64 * 1024;

struct FileText {
  bool missing = false;
  std::string text;
  std::string failure;  // why the file cannot be read, on one line; empty when it was
};

// Reads the file at `path`: its text, or that it is missing, or why it cannot be read (not a
// regular file, larger than kMaxSettingsFileSize, not text).
FileText ReadSettingsFile(const std::string& path);

// Each system's own part of that: the first `limit` bytes of the regular file at `path` (all
// of it, when it is shorter), or that it is missing, or why it cannot be opened or read.
FileText ReadFileStart(const std::string& path, size_t limit);

// The reading loop of ReadFileStart: `read_some` is the system's read (the bytes it put at
// `to`, at most `room`; 0 at the end; negative on failure, with errno set). Leaves the first
// `limit` bytes in file.text, or why they cannot be read in file.failure.
void ReadUpTo(size_t limit, const std::function<long(char* to, size_t room)>& read_some,
              FileText& file);

// Replaces the file at `path` whole with `update` of what it holds now (an empty text when it
// is missing or cannot be read): a new file in the same directory, on the disk before it is
// renamed over the old one, so a reader never sees half of it. Makes the directories it
// needs. Returns empty, or the reason it failed, on one line. `write` stands in for the
// system's write(2) in tests.
std::string ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write);

}  // namespace vorlimba::app
