// What the SDL window gives up on, said on standard error with SDL's reason.
#pragma once

#include <cstdio>

#include "platform/window/trouble.h"

namespace vorlimba {

TroubleReport SdlTroubles(std::FILE* out = stderr);

}  // namespace vorlimba
