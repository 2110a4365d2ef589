/*
 * Reads a settings file's text and decides whether it can be used: a file that is too long or
 * holds a null byte gets a failure and no text.
 */
#include "app/settings_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorlimba::app {

void ReadUpTo(size_t limit, const std::function<long(char* to, size_t room)>& read_some,
              FileText& file) {
  std::vector<char> buffer(limit);
  size_t used = 0;
  // One read may bring fewer bytes than asked for, so reading goes on until the buffer is full,
  // the file ends or a read fails. After a failure the bytes already read still go into the text.
  while (used < buffer.size()) {
    const long got = read_some(buffer.data() + used, buffer.size() - used);
    if (got < 0) {
      file.failure = std::string("cannot read it: ") + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  file.text.assign(buffer.data(), used);
}

FileText ReadSettingsFile(const std::string& path) {
  // One byte more than a settings file may hold tells one that is too long.
  FileText file = ReadFileStart(path, kMaxSettingsFileSize + 1);
  if (file.failure.empty() && file.text.size() > kMaxSettingsFileSize) {
    file.failure = "it is larger than a settings file can be";
  }
  if (file.failure.empty() && file.text.find('\0') != std::string::npos) {
    file.failure = "it is not a text file";
  }
  if (!file.failure.empty()) file.text.clear();
  return file;
}

}  // namespace vorlimba::app
