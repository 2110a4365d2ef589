/*
 * Holds the system-independent half of reading and replacing the settings file. ReadSettingsFile
 * has the system's ReadFileStart fetch the bytes, through the loop in ReadUpTo, and then judges
 * them. ReplaceSettingsFile hands the resulting FileText to NewSettingsText, which must agree
 * before a new file is created. TemporaryName and IsTemporaryName share one prefix, so cleanup
 * recognises the names that saves make.
 */
#include "app/settings_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace vorlimba::app {

void ReadUpTo(size_t limit, const std::function<long(char* to, size_t room)>& read_some,
              FileText& file) {
  std::vector<char> buffer(limit);
  size_t used = 0;
  // A read may give fewer bytes than asked for, so only 0, a failure or a full buffer ends the
  // loop.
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

namespace {

constexpr std::string_view kMark = "vorlimba-save-";
constexpr std::string_view kNameLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kRandomLetters = 6;

std::string TemporaryPrefix(std::string_view file_name) {
  std::string prefix(1, '.');
  prefix.append(file_name).append(".").append(kMark);
  return prefix;
}

}  // namespace

std::string TemporaryName(std::string_view file_name, uint64_t random) {
  std::string name = TemporaryPrefix(file_name);
  // Base-62 digits, lowest first: 63 gives "110000".
  for (size_t i = 0; i < kRandomLetters; ++i) {
    name += kNameLetters[random % kNameLetters.size()];
    random /= kNameLetters.size();
  }
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view file_name) {
  const std::string prefix = TemporaryPrefix(file_name);
  // The exact length matters: a longer name with the same start is not a save's.
  if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of(kNameLetters) == std::string_view::npos;
}

uint64_t RandomForName() {
  // The system's randomness, with the time and a count in case it has little to give.
  static std::atomic<uint64_t> count{0};
  std::random_device device;
  const uint64_t drawn = (uint64_t{device()} << 32) ^ device();
  const auto now =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The count fills the top 16 bits, so two calls with equal draws and times still get different
  // numbers.
  return drawn ^ (now * 0x9E3779B97F4A7C15u) ^ (count++ << 48);
}

FileText ReadSettingsFile(const std::string& path) {
  // One byte more than a settings file may hold tells one that is too long.
  FileText file = ReadFileStart(path, kMaxSettingsFileSize + 1);
  // A file of exactly 65536 bytes passes; a longer one arrives cut to 65537 and is refused.
  if (file.failure.empty() && file.text.size() > kMaxSettingsFileSize) {
    file.failure = "it is larger than a settings file can be";
  }
  if (file.failure.empty() && file.text.find('\0') != std::string::npos) {
    file.failure = "it is not a text file";
  }
  // ReadUpTo keeps what it read before a failure; dropping it here keeps half a file from being
  // parsed.
  if (!file.failure.empty()) {
    file.text.clear();
    file.read_only = false;
  }
  return file;
}

std::string NewSettingsText(const FileText& now,
                            const std::function<std::string(std::string_view)>& update,
                            std::string& text) {
  // A missing file has no failure and is not read-only, so it goes on to `update` with an empty
  // text.
  if (!now.failure.empty()) return now.failure + ", so it is left as it is";
  if (now.read_only) return "it is read-only, so it is left as it is";
  text = update(now.text);
  // `text` is already filled when this refuses, so callers may use it only after an empty result.
  if (text.size() > kMaxSettingsFileSize) {
    return "the game's values would make it larger than a settings file can be, so it is left "
           "as it is";
  }
  return {};
}

}  // namespace vorlimba::app
