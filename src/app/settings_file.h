// The settings file on the disk, one implementation for each kind of system: where it lives,
// reading it, and replacing it whole; what a settings file must be to be read is told once,
// in settings_file.cpp. settings.cpp holds everything else of the settings.
#pragma once

#include <cstdint>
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
  // Of a file that was read: its owner has taken away the right to write it.
  bool read_only = false;
  unsigned permissions = 0;  // and its permission bits, on a POSIX system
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

// The name of a save's new file beside the file `file_name`, told apart from every name of
// the player's by the game's mark: `.settings.ini.vorlimba-save-` and six letters or digits
// picked by `random`.
std::string TemporaryName(std::string_view file_name, uint64_t random);
// Whether `name` is one that TemporaryName gives beside `file_name`.
bool IsTemporaryName(std::string_view name, std::string_view file_name);
// A number for TemporaryName that no other save is likely to pick at the same time.
uint64_t RandomForName();

// The text that is to replace the file `now` read: `update` of what it holds. Empty, or why
// the file must stay as it is: it could not be read (too large, unreadable, a device or a
// FIFO is not the game's to overwrite), its owner made it read-only, or the new text would be
// too large to be read again.
std::string NewSettingsText(const FileText& now,
                            const std::function<std::string(std::string_view)>& update,
                            std::string& text);

struct Replacement {
  std::string failure;  // why the file was not replaced, on one line; empty when it was
  std::string warning;  // what went wrong in a replacement that was still made, on one line
};

// Replaces the file at `path` whole with `update` of what it holds now (an empty text when it
// is missing): a new file in the same directory, on the disk before it is renamed over the
// old one, so a reader never sees half of it, with the old one's permissions. A file that
// cannot be read or is read-only is left as it is. Makes the directories it needs. `write`
// stands in for the system's write(2) in tests.
Replacement ReplaceSettingsFile(const std::string& path,
                                const std::function<std::string(std::string_view)>& update,
                                WriteFunction write);

}  // namespace vorlimba::app
