#include "app/settings_file.h"

namespace vorlimba::app {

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
