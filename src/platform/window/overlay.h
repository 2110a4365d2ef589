// What the window shows over the game's picture, and never in it: the pause card, the help
// card of keys and buttons, and a short note (where a screenshot went). They are drawn at the
// window's own resolution onto the scaled picture, so every backend shows the same pixels and
// the playfield, which the simulator records, never holds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pictures/image.h"
#include "platform/cards.h"

namespace vorlimba {

// The lines of the help card: a key or button, and what it does.
struct HelpLine {
  std::string_view keys;
  std::string_view action;
};
extern const HelpLine kHelpLines[];
extern const size_t kHelpLineCount;
// Where the help card's two columns start, in playfield pixels from its left edge.
inline constexpr int kHelpKeysX = 4;
inline constexpr int kHelpActionsX = 102;

// How the pause card tells the player to go on: by the pause key, or by a tap where the game
// is played on a touch screen.
enum class PlayOnHint : uint8_t { Key, Tap };

// Draws `overlay` over the playfield's picture in `window`, the playfield's top-left corner at
// (x, y), each of its pixels `factor` x `factor` window pixels. Only the playfield's square is
// touched (the black around a full-screen playfield stays black).
void DrawOverlay(const PixelView& window, int x, int y, int factor, const Overlay& overlay,
                 PlayOnHint play_on = PlayOnHint::Key);

// How much a card darkens the frame under it: each channel shifted right by this.
int CardShade(Card card);
inline constexpr int kNoteShade = 2;
// The note's room on either side of its text, in the note's own pixels: its text is drawn at
// half the window's factor, at least 1.
inline constexpr int kNoteMargin = 3;

// What of `note` is shown where `width` of the font's pixels are free: all of it when it fits;
// else, for a path, its last folders and its file name after "...", or the file name alone,
// or that name with its middle left out.
std::string FitNote(std::string_view note, int width);

// Sets to `colour` the pixels of the font's glyphs of `text`, each glyph pixel drawn as a
// `scale` x `scale` square, the text's top-left corner at (x, y). Pixels outside `image` are
// skipped.
void DrawTextScaled(const PixelView& image, int x, int y, std::string_view text, Rgb colour,
                    int scale);

}  // namespace vorlimba
