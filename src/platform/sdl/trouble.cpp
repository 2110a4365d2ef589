/*
 * Pairs a writer that flushes each line with SDL's current error text; `out` must outlive the
 * report.
 */
#include "platform/sdl/trouble.h"

#include <SDL_error.h>

namespace vorlimba {

TroubleReport SdlTroubles(std::FILE* out) {
  return TroubleReport(
      [out](const std::string& line) {
        std::fputs(line.c_str(), out);
        std::fflush(out);
      },
      [] { return std::string(SDL_GetError()); });
}

}  // namespace vorlimba
