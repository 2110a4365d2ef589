#include "platform/window/trouble.h"

namespace vorlimba {

void TroubleReport::Report(Trouble trouble, std::string_view what) {
  const uint32_t bit = 1u << static_cast<unsigned>(trouble);
  if ((reported_ & bit) != 0) return;
  reported_ |= bit;
  std::string line = "vorlimba: ";
  line.append(what);
  const std::string reason = reason_ ? reason_() : std::string();
  if (!reason.empty()) {
    line += ": ";
    // A system's reasons are one line, as far as they go; a stray line break would split ours.
    for (const char c : reason)
      line += c == '\n' || c == '\r' ? ' ' : c;
  }
  line += '\n';
  tell_(line);
}

}  // namespace vorlimba
