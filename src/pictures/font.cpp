// Placeholder until the baked font lands: every glyph is 6 px wide and blank.
#include "pictures/font.h"

namespace vorlimba {

float FontTextWidth(std::string_view text) { return 6.0f * static_cast<float>(text.size()); }
int FontLineHeight() { return 12; }
void DrawText(Image&, int, int, std::string_view, Rgb) {}

}  // namespace vorlimba
