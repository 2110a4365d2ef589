// What the window shows over the game's picture, and never in it: the pause card, the help
// card of keys and buttons, and a short note (where a screenshot went). They are drawn at the
// window's own resolution onto the scaled picture, so every backend shows the same pixels and
// the playfield, which the simulator records, never holds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/image.h"
#include "platform/cards.h"
#include "platform/key_bindings.h"

namespace vorlimba {

// The lines of the help card: a key or button, and what it does; a little gap sets a group of
// lines (the touch screen's, the gamepad's) off from those before it.
struct HelpLine {
  std::string keys;
  std::string action;
  bool gap_before = false;

  bool operator==(const HelpLine&) const = default;
};

// Where the help card is shown: in a window, with every key; or on the page, which has no
// screenshots nor window sizes, leaves full screen to its button and the browser's keys to the
// browser, and has touch buttons on a touch screen.
enum class HelpPlace : uint8_t { Window, Page };

// The help card's lines for the keys as `bindings` bind them, in `place`: the touch screen's
// buttons with `touch`, the gamepad's with `pad`.
std::vector<HelpLine> HelpLines(const KeyBindings& bindings, HelpPlace place, bool touch = false,
                                bool pad = true);
// Where the help card's two columns start, in playfield pixels from its left edge.
inline constexpr int kHelpKeysX = 4;
inline constexpr int kHelpActionsX = 102;

// How the pause card tells the player to go on: by the pause key, or, where the game is played
// on a touch screen, by a tap off the menu's items (a tap on one chooses it).
enum class PlayOnHint : uint8_t { Key, Tap };

// Draws `overlay` over the playfield's picture in `window`, the playfield's top-left corner at
// (x, y), each of its pixels `factor` x `factor` window pixels. Only the playfield's square is
// touched (the black around a full-screen playfield stays black).
// The help card lists `help` (by default the window's, with the default keys).
void DrawOverlay(const PixelView& window, int x, int y, int factor, const Overlay& overlay,
                 PlayOnHint play_on = PlayOnHint::Key, const std::vector<HelpLine>* help = nullptr);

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
