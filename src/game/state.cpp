#include "game/state.h"

namespace vorlimba {

GameState gs{};

}  // namespace vorlimba
