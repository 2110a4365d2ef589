#include "platform/sdl/trouble.h"

#include <SDL_error.h>

#include <string>

namespace vorlimba {

void TroubleReport::Report(Trouble trouble, std::string_view what) {
  const uint32_t bit = 1u << static_cast<unsigned>(trouble);
  if ((reported_ & bit) != 0) return;
  reported_ |= bit;
  std::string line = "vorlimba: ";
  line.append(what);
  const char* reason = SDL_GetError();
  if (reason != nullptr && *reason != '\0') {
    line += ": ";
    // SDL's reasons are one line, as far as they go; a stray line break would split ours.
    for (const char* c = reason; *c != '\0'; ++c) {
      line += *c == '\n' || *c == '\r' ? ' ' : *c;
    }
  }
  line += '\n';
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

}  // namespace vorlimba
