// Feeds any bytes to the reader of the desktop's user-dirs.dirs, where screenshots find the
// pictures folder. Besides not crashing, the folder it gives is always one the desktop could
// have written: an absolute path, or one inside the home folder, and never with a NUL byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/pictures_folder.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string home = "/home/ann";
  for (const std::string& with_home : {home, std::string()}) {
    const auto folder = vorlimba::PicturesFolderInUserDirs(text, with_home);
    if (!folder) continue;
    Require(!folder->empty() && folder->front() == '/');
    Require(folder->find('\0') == std::string::npos);
    // Nothing but the file's own bytes and the home folder: never longer than both together.
    Require(folder->size() <= size + home.size());
  }
  return 0;
}
