#include "platform/window/overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures/font.h"
#include "pictures/utf8.h"
#include "platform/menu.h"
#include "platform/playfield.h"

namespace vorlimba {

namespace {

constexpr int kHelpGap = 4;  // playfield pixels under the heading and before a group
constexpr std::string_view kEllipsis = "...";

int Width(std::string_view text) {
  return static_cast<int>(std::floor(FontTextWidth(text)));
}

// `keys` as the card's keys column holds it: the names that fit, and "..." after them when some
// do not.
std::string FitKeys(std::string keys) {
  constexpr int kRoom = kHelpActionsX - kHelpKeysX - 3;
  if (Width(keys) <= kRoom) return keys;
  while (!keys.empty()) {
    const size_t comma = keys.rfind(", ");
    keys.resize(comma == std::string::npos ? 0 : comma);
    if (!keys.empty() && Width(keys + ", ...") <= kRoom) return keys + ", ...";
  }
  return std::string(kEllipsis);
}

}  // namespace

std::vector<HelpLine> HelpLines(const KeyBindings& bindings, HelpPlace place, bool touch,
                                bool pad) {
  std::vector<HelpLine> lines;
  const auto add = [&](std::string keys, std::string action, bool gap = false) {
    if (!keys.empty()) lines.push_back({FitKeys(std::move(keys)), std::move(action), gap});
  };
  add(ShownKeys(bindings, KeyAction::Start), "start a game");
  // Left and right on one line while each has one key, as the arrows do.
  const std::string left = ShownKeys(bindings, KeyAction::Left);
  const std::string right = ShownKeys(bindings, KeyAction::Right);
  if (bindings.Keys(KeyAction::Left).size() == 1 && bindings.Keys(KeyAction::Right).size() == 1) {
    add(left + ", " + right, "move");
  } else {
    add(left, "move left");
    add(right, "move right");
  }
  add(ShownKeys(bindings, KeyAction::Fire), "fire");
  add(ShownKeys(bindings, KeyAction::Pause), "pause");
  add(ShownKeys(bindings, KeyAction::Mute), "sound on/off");
  if (place == HelpPlace::Window) {
    add("Ctrl+Plus/Minus", "window size");
    add("F11, Alt+Enter", "full screen");
    add("F12, F9", "picture, clip");
  }
  add("F1", "this card");
  if (touch) {
    add("Touch < >", "move", true);
    add("Touch fire", "fire");
    add("Tap the game", "start a game");
  }
  if (pad) {
    add("Pad D-pad, stick", "move", true);
    add("Pad A", "fire");
    add("Pad Start", "start, pause");
  }
  return lines;
}

namespace {

constexpr Rgb kCardWhite = 0xFFFFFF;
constexpr Rgb kCardGrey = 0xA0A0A0;
constexpr Rgb kCardGold = 0xFFD040;

// Every pixel of the w x h rectangle at (x, y), clipped to `window`, at 1 / 2^shift of its
// brightness: the frame stays visible behind the text but does not compete with it.
void Darken(const PixelView& window, int x, int y, int w, int h, int shift) {
  const Rgb keep = (0xFFu >> shift) * 0x010101u;
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(window.width, x + w);
  const int y1 = std::min(window.height, y + h);
  for (int row = y0; row < y1; ++row) {
    Rgb* pixel = window.Row(row);
    for (int col = x0; col < x1; ++col)
      pixel[col] = (pixel[col] >> shift) & keep;
  }
}

// Draws `text` centred across the playfield, its top `top` playfield pixels down, each glyph
// pixel `size` playfield pixels wide. Its place is worked out in playfield pixels, so that it
// is the same at every factor.
void Centred(const PixelView& window, int x, int y, int factor, int top, std::string_view text,
             Rgb colour, int size = 1) {
  const int left = (kPlayfieldSize - Width(text) * size) / 2;
  DrawTextScaled(window, x + left * factor, y + top * factor, text, colour, size * factor);
}

void DrawPauseCard(const PixelView& window, int x, int y, int factor,
                   const std::vector<MenuLine>& menu, PlayOnHint play_on) {
  // The heading twice the font's size, the items under it, the one chosen in gold, and room
  // for a hint at the bottom, where the menu's layout puts them: a tap on the card hits what
  // is drawn there.
  const PauseCardLayout layout = LayOutPauseCard(menu.size());
  Centred(window, x, y, factor, layout.heading, "PAUSED", kCardWhite, 2);
  int top = layout.first_item;
  const auto text = [&](int left, std::string_view what, Rgb colour) {
    DrawTextScaled(window, x + left * factor, y + top * factor, what, colour, factor);
  };
  for (const MenuLine& line : menu) {
    const Rgb colour = line.chosen ? kCardGold : kCardWhite;
    if (line.chosen) text(kMenuMarkerX, ">", kCardGold);
    text(kMenuLabelX, line.label, colour);
    if (!line.value.empty()) {
      // Left and Right change what the chosen item's arrows point at.
      if (line.chosen && line.adjustable) {
        text(MenuLessArrowX(), "<", kCardGold);
        text(kMenuValueX, line.value, kCardGold);
        text(MenuMoreArrowX(line.value), ">", kCardGold);
      } else {
        text(kMenuValueX, line.value, line.chosen ? kCardGold : kCardGrey);
      }
    }
    top += kMenuLine;
  }
  // A touch screen has no keys to go back with: a tap on an item chooses it, a tap anywhere
  // else on the playfield plays on.
  if (play_on == PlayOnHint::Tap)
    Centred(window, x, y, factor, layout.hint, "Tap elsewhere to play on", kCardGrey);
}

void DrawHelpCard(const PixelView& window, int x, int y, int factor,
                  const std::vector<HelpLine>& help) {
  // Two columns, the keys left and what they do right, and a little gap before each group of
  // buttons: the card fits the playfield at factor 1. Lines are a pixel closer than the
  // font's own height; no glyph reaches into its line's top two rows. Where many keys are
  // bound the gaps go first, then the last line's word on how to close the card.
  const int line = FontLineHeight() - 1;
  const int rows = static_cast<int>(help.size());
  const int groups =
      1 + static_cast<int>(std::count_if(help.begin(), help.end(),
                                         [](const HelpLine& l) { return l.gap_before; }));
  // The last line's glyphs reach a pixel below the line.
  const int room = kPlayfieldSize - 1;
  int gap = kHelpGap;
  bool footer = true;
  if ((rows + 2) * line + groups * gap > room) gap = 0;
  if ((rows + 2) * line > room) footer = false;
  int top = std::max(0, (kPlayfieldSize - (rows + 1 + (footer ? 1 : 0)) * line - groups * gap) / 2);
  Centred(window, x, y, factor, top, "Keys and buttons", kCardWhite);
  top += line + gap;
  for (const HelpLine& shown : help) {
    if (shown.gap_before) top += gap;
    DrawTextScaled(window, x + kHelpKeysX * factor, y + top * factor, shown.keys, kCardGold,
                   factor);
    DrawTextScaled(window, x + kHelpActionsX * factor, y + top * factor, shown.action, kCardWhite,
                   factor);
    top += line;
  }
  if (footer) Centred(window, x, y, factor, top, "Any key closes this card", kCardGrey);
}

// Where each character of `text` starts, as the font reads it, and its end.
std::vector<size_t> CharStarts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    NextUtf8Char(text, pos);
  }
  starts.push_back(text.size());
  return starts;
}

// `text` with as few characters as it takes taken out of its middle and "..." in their place,
// so that it is at most `width` pixels wide: both its start and its end stay readable.
std::string ElideMiddle(std::string_view text, int width) {
  const std::vector<size_t> starts = CharStarts(text);
  const size_t count = starts.size() - 1;
  // The width of the first k characters, for every k: the font's widths add up.
  std::vector<int> before(count + 1, 0);
  for (size_t k = 0; k < count; ++k)
    before[k + 1] = before[k] + Width(text.substr(starts[k], starts[k + 1] - starts[k]));
  const int dots = Width(kEllipsis);
  for (size_t removed = 1; removed <= count; ++removed) {
    const size_t head = (count - removed + 1) / 2;
    const size_t tail_from = head + removed;
    if (before[head] + dots + before[count] - before[tail_from] <= width) {
      return std::string(text.substr(0, starts[head])) + std::string(kEllipsis) +
             std::string(text.substr(starts[tail_from]));
    }
  }
  return dots <= width ? std::string(kEllipsis) : std::string();
}

void DrawNote(const PixelView& window, int x, int y, int factor, std::string_view note) {
  // Small text on a dark band along the playfield's bottom edge: half the window's factor, so
  // it reads at every size without covering much of the play.
  const int scale = std::max(1, factor / 2);
  const int band = (FontLineHeight() + 2) * scale;
  const int size = kPlayfieldSize * factor;
  const int top = y + size - band;
  Darken(window, x, top, size, band, kNoteShade);
  const std::string shown = FitNote(note, size / scale - 2 * kNoteMargin);
  const int left = (size - Width(shown) * scale) / 2;
  DrawTextScaled(window, x + left, top + scale, shown, kCardWhite, scale);
}

}  // namespace

std::string FitNote(std::string_view note, int width) {
  if (Width(note) <= width) return std::string(note);
  // A path too long loses its first folders, then all of them: the file's name is what the
  // player looks for.
  const size_t name = note.find_last_of("/\\") + 1;  // 0 without a folder
  for (size_t at = note.find_first_of("/\\", 1); at != std::string_view::npos && at < name;
       at = note.find_first_of("/\\", at + 1)) {
    std::string shorter = std::string(kEllipsis) + std::string(note.substr(at));
    if (Width(shorter) <= width) return shorter;
  }
  if (Width(note.substr(name)) <= width) return std::string(note.substr(name));
  return ElideMiddle(note.substr(name), width);
}

int CardShade(Card card) {
  // The help card's dense text wants a darker frame behind it than the pause's few words.
  return card == Card::Help ? 3 : 2;
}

void DrawTextScaled(const PixelView& image, int x, int y, std::string_view text, Rgb colour,
                    int scale) {
  // The glyphs once at their own size, then each set pixel widened into a square.
  Image glyphs(std::max(1, Width(text)) + 2, FontLineHeight());
  DrawText(glyphs, 0, 0, text, kCardWhite);
  for (int gy = 0; gy < glyphs.height; ++gy) {
    for (int gx = 0; gx < glyphs.width; ++gx) {
      if (glyphs.At(gx, gy) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        const int py = y + gy * scale + dy;
        if (py < 0 || py >= image.height) continue;
        for (int dx = 0; dx < scale; ++dx) {
          const int px = x + gx * scale + dx;
          if (image.Contains(px, py)) image.At(px, py) = colour;
        }
      }
    }
  }
}

void DrawOverlay(const PixelView& window, int x, int y, int factor, const Overlay& overlay,
                 PlayOnHint play_on, const std::vector<HelpLine>* help) {
  factor = std::max(1, factor);
  const int size = kPlayfieldSize * factor;
  if (overlay.card != Card::None) Darken(window, x, y, size, size, CardShade(overlay.card));
  switch (overlay.card) {
    case Card::None:
      break;
    case Card::Paused:
      DrawPauseCard(window, x, y, factor, overlay.menu, play_on);
      break;
    case Card::Help:
      if (help == nullptr) {
        static const std::vector<HelpLine> window_help = HelpLines({}, HelpPlace::Window);
        DrawHelpCard(window, x, y, factor, window_help);
      } else {
        DrawHelpCard(window, x, y, factor, *help);
      }
      break;
  }
  if (!overlay.note.empty()) DrawNote(window, x, y, factor, overlay.note);
}

}  // namespace vorlimba
