// What the window draws over the game's picture: the pause and help cards, and the note.
#include "platform/window/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/font.h"
#include "pictures/utf8.h"
#include "platform/key_bindings.h"
#include "platform/menu.h"
#include "platform/playfield.h"
#include "platform/window/screenshot.h"

namespace vorlimba {
namespace {

// A busy picture, so that darkening and text show against every colour.
Image Checkers(int size, int factor) {
  Image image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      image.At(x, y) = ((x / factor / 7 + y / factor / 5) % 3 == 0) ? 0xC08040 : 0x204060;
  }
  return image;
}

// The cards are the same picture at every factor, only larger: each pixel at factor 1 is a
// sharp square of window pixels at factor N.
TEST(Overlay, CardsAtAnyFactorAreTheFactorOneCardScaled) {
  for (Card card : {Card::Paused, Card::Help}) {
    Image one = Checkers(kPlayfieldSize, 1);
    DrawOverlay(one.View(), 0, 0, 1, Overlay{card, "", {}});
    for (int factor : {2, 3, 6}) {
      SCOPED_TRACE("factor " + std::to_string(factor));
      Image big = Checkers(kPlayfieldSize * factor, factor);
      DrawOverlay(big.View(), 0, 0, factor, Overlay{card, "", {}});
      EXPECT_TRUE(big.pixels == ScaledPicture(one, factor).pixels);
    }
  }
}

// On a touch screen the pause card tells the player to tap, in the line that names the key
// elsewhere, under the menu: the rest of the card is the same.
TEST(Overlay, ThePauseCardOfATouchScreenSaysToTap) {
  const int factor = 2;
  const std::vector<MenuLine> menu = {{"Resume", "", false, true}, {"Volume", "70 %", true, false}};
  Image keys = Checkers(kPlayfieldSize * factor, factor);
  DrawOverlay(keys.View(), 0, 0, factor, Overlay{Card::Paused, "", menu}, PlayOnHint::Key);
  Image tap = Checkers(kPlayfieldSize * factor, factor);
  DrawOverlay(tap.View(), 0, 0, factor, Overlay{Card::Paused, "", menu}, PlayOnHint::Tap);
  // The rows that differ: one line's worth, at the bottom of the card.
  std::vector<int> differ;
  for (int y = 0; y < tap.height; ++y) {
    for (int x = 0; x < tap.width; ++x) {
      if (tap.At(x, y) != keys.At(x, y)) {
        differ.push_back(y);
        break;
      }
    }
  }
  ASSERT_FALSE(differ.empty());
  EXPECT_LE(differ.back() - differ.front(), FontLineHeight() * factor);
  EXPECT_GT(differ.front(), kPlayfieldSize * factor / 2) << "the hint is under the menu";
  // The words, centred in grey, over the darkened frame.
  Image want(tap.width, FontLineHeight() * factor);
  Image got(tap.width, FontLineHeight() * factor);
  const std::string_view words = "Tap elsewhere to play on";
  const int left = (kPlayfieldSize - static_cast<int>(std::floor(FontTextWidth(words)))) / 2;
  // Where the line's top is: the words' first row lies within it.
  for (int top = differ.front() - FontLineHeight() * factor; top <= differ.front(); ++top) {
    for (int y = 0; y < got.height; ++y) {
      for (int x = 0; x < got.width; ++x)
        got.At(x, y) = top + y < tap.height ? tap.At(x, top + y) : 0;
    }
    const Image field = Checkers(kPlayfieldSize * factor, factor);
    for (int y = 0; y < want.height; ++y) {
      for (int x = 0; x < want.width; ++x)
        want.At(x, y) = top + y < field.height ? (field.At(x, top + y) >> 2) & 0x3F3F3F : 0;
    }
    DrawTextScaled(want.View(), left * factor, 0, words, 0xA0A0A0, factor);
    if (want.pixels == got.pixels) return;
  }
  ADD_FAILURE() << "no line of the tap card holds the words alone, centred in grey";
}

// What a tap on the pause card hits is what the card draws there: every pixel of an item's
// text (its marker, name, value and arrows) is on that item's row, the "<" and the value's
// left end on its "<" side, the ">" and the value's right end on its ">" side; the heading's
// and the hint's pixels are on no item's row.
TEST(Overlay, ATapOnThePauseCardHitsWhatItDrawsThere) {
  const std::vector<std::vector<MenuLine>> menus = {
      {{"Resume", "", false, false},
       {"Volume", "70 %", true, true},
       {"Full screen", "off", true, false},
       {"Keys", "", false, false},
       {"Save clip", "", false, false}},
      {{"Resume", "", false, false},
       {"Volume", "100 %", true, false},
       {"Size", "x3", true, false},
       {"Full screen", "on", true, true},
       {"Keys", "", false, false},
       {"Quit", "", false, false}},
      {{"Back", "", false, true}, {"Volume", "muted", true, false}, {"Keys", "", false, false}},
  };
  // The pixels the card draws of `menu`, over black.
  const auto ink = [](const std::vector<MenuLine>& menu) {
    Image card(kPlayfieldSize, kPlayfieldSize);
    DrawOverlay(card.View(), 0, 0, 1, Overlay{Card::Paused, "", menu}, PlayOnHint::Tap);
    return card;
  };
  // The pixels drawn in `a` and not in `b`.
  const auto drawn_apart = [](const Image& a, const Image& b) {
    std::vector<FieldPoint> points;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (a.At(x, y) != 0 && b.At(x, y) == 0) points.push_back({x, y});
      }
    }
    return points;
  };
  using Part = MenuHit::Part;
  for (const std::vector<MenuLine>& menu : menus) {
    SCOPED_TRACE(menu.size());
    const Image card = ink(menu);
    Image items(kPlayfieldSize, kPlayfieldSize);  // every item's pixels
    for (size_t i = 0; i < menu.size(); ++i) {
      SCOPED_TRACE(menu[i].label);
      std::vector<MenuLine> without = menu;
      without[i] = {"", "", false, false};
      const std::vector<FieldPoint> text = drawn_apart(card, ink(without));
      ASSERT_FALSE(text.empty());
      for (const FieldPoint& at : text) {
        const std::optional<MenuHit> hit = MenuHitAt(menu, at);
        ASSERT_TRUE(hit && hit->item == i) << "at " << at.x << "," << at.y;
        items.At(at.x, at.y) = 1;
      }
      if (menu[i].value.empty() || !menu[i].adjustable) continue;
      // The value's two ends, and the chosen item's arrows.
      std::vector<MenuLine> no_value = menu;
      no_value[i].value.clear();
      std::vector<FieldPoint> value = drawn_apart(card, ink(no_value));
      std::erase_if(value, [](const FieldPoint& at) { return at.x < kMenuValueX; });
      const auto [left, right] = std::minmax_element(value.begin(), value.end(),
                                                     [](auto& a, auto& b) { return a.x < b.x; });
      EXPECT_EQ(MenuHitAt(menu, *left)->part, Part::Less);
      EXPECT_EQ(MenuHitAt(menu, *right)->part, Part::More);
      std::vector<MenuLine> no_arrows = menu;
      no_arrows[i].adjustable = false;
      const std::vector<FieldPoint> arrows = drawn_apart(card, ink(no_arrows));
      EXPECT_EQ(arrows.empty(), !menu[i].chosen);
      for (const FieldPoint& at : arrows) {
        EXPECT_EQ(MenuHitAt(menu, at)->part, at.x < kMenuValueX ? Part::Less : Part::More)
            << "at " << at.x << "," << at.y;
      }
      // The name's pixels only select the item.
      std::vector<MenuLine> no_name = menu;
      no_name[i].label.clear();
      for (const FieldPoint& at : drawn_apart(card, ink(no_name)))
        EXPECT_EQ(MenuHitAt(menu, at)->part, Part::Item) << "at " << at.x << "," << at.y;
    }
    // What is left is the heading and the hint: a tap there plays on.
    int others = 0;
    for (const FieldPoint& at : drawn_apart(card, items)) {
      ++others;
      EXPECT_EQ(MenuHitAt(menu, at), std::nullopt) << "at " << at.x << "," << at.y;
    }
    EXPECT_GT(others, 100) << "the heading and the hint";
  }
}

TEST(Overlay, DarkensThePlayfieldAndDrawsNothingOutsideIt) {
  // The playfield in the middle of a full screen: the black around it stays black, even with a
  // note too long for the playfield and the densest card.
  struct Case {
    Overlay overlay;
    int factor;
  };
  const std::string long_note = "/home/somebody/Pictures/Vorlimba/vorlimba-20261220-153000-12.png";
  const Case cases[] = {
      {{Card::Help, long_note, {}}, 1},
      {{Card::Paused, long_note, {}}, 1},
      {{Card::None, long_note, {}}, 3},
      {{Card::Help, "", {}}, 4},
  };
  for (const Case& c : cases) {
    const int size = kPlayfieldSize * c.factor;
    const int margin = 13 * c.factor;
    Image window(size + 2 * margin, size + 2 * margin);
    const Image field = Checkers(size, c.factor);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x)
        window.At(margin + x, margin + y) = field.At(x, y);
    }
    DrawOverlay(window.View(), margin, margin, c.factor, c.overlay);
    int text = 0;
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const bool inside = x >= margin && y >= margin && x < margin + size && y < margin + size;
        if (!inside) {
          ASSERT_EQ(window.At(x, y), 0u) << "at " << x << "," << y;
          continue;
        }
        const Rgb was = field.At(x - margin, y - margin);
        const Rgb now = window.At(x, y);
        if (now == ((was >> 2) & 0x3F3F3F)) continue;              // darkened
        if (c.overlay.card == Card::None && now == was) continue;  // above the note
        ++text;
      }
    }
    EXPECT_GT(text, 0) << "some text shows";
  }
}

// The keys the help card lists, for the window's default keys, for many keys bound, and for
// the page with its touch buttons and a pad.
std::vector<std::vector<HelpLine>> SomeHelpCards() {
  ChosenKeys many;
  many[static_cast<size_t>(KeyAction::Left)] = {KeyboardKey::A, KeyboardKey::Left,
                                                KeyboardKey::Keypad4, KeyboardKey::LeftShift};
  many[static_cast<size_t>(KeyAction::Right)] = {KeyboardKey::D, KeyboardKey::Right};
  many[static_cast<size_t>(KeyAction::Pause)] = {KeyboardKey::PageDown, KeyboardKey::Backspace,
                                                 KeyboardKey::Escape, KeyboardKey::RightCtrl};
  return {HelpLines({}, HelpPlace::Window), HelpLines(KeyBindings(many), HelpPlace::Window),
          HelpLines({}, HelpPlace::Page, /*touch=*/true, /*pad=*/true)};
}

TEST(Overlay, TheHelpCardsColumnsDoNotRunIntoEachOther) {
  for (const std::vector<HelpLine>& card : SomeHelpCards()) {
    for (const HelpLine& line : card) {
      EXPECT_LT(kHelpKeysX + FontTextWidth(line.keys), kHelpActionsX - 2) << line.keys;
      EXPECT_LE(kHelpActionsX + FontTextWidth(line.action), kPlayfieldSize - 2) << line.action;
    }
  }
}

// Every line of the card is drawn inside the playfield at factor 1, however many there are:
// nothing is drawn in its last rows but the text of the lines.
TEST(Overlay, TheHelpCardFitsThePlayfieldWithManyKeys) {
  for (const std::vector<HelpLine>& card : SomeHelpCards()) {
    SCOPED_TRACE(std::to_string(card.size()) + " lines");
    Image shown(kPlayfieldSize, kPlayfieldSize + 40);
    DrawOverlay(shown.View(), 0, 0, 1, Overlay{Card::Help, "", {}}, PlayOnHint::Key, &card);
    for (int y = kPlayfieldSize; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x)
        ASSERT_EQ(shown.At(x, y), 0u) << "drawn below the playfield at " << x << ", " << y;
    }
  }
}

TEST(Overlay, TheHelpCardListsTheKeysAsBound) {
  const auto keys_of = [](const std::vector<HelpLine>& card, std::string_view action) {
    for (const HelpLine& line : card) {
      if (line.action == action) return line.keys;
    }
    return std::string("(none)");
  };
  const std::vector<HelpLine> plain = HelpLines({}, HelpPlace::Window);
  EXPECT_EQ(keys_of(plain, "start a game"), "Return");
  EXPECT_EQ(keys_of(plain, "move"), "Left, Right");
  EXPECT_EQ(keys_of(plain, "pause"), "P, Pause, Esc");
  EXPECT_EQ(keys_of(plain, "sound on/off"), "M");
  EXPECT_EQ(keys_of(plain, "picture, clip"), "F12, F9");

  ChosenKeys chosen;
  chosen[static_cast<size_t>(KeyAction::Left)] = {KeyboardKey::A};
  chosen[static_cast<size_t>(KeyAction::Right)] = {KeyboardKey::D, KeyboardKey::Right};
  chosen[static_cast<size_t>(KeyAction::Mute)] = {KeyboardKey::F8};
  const std::vector<HelpLine> bound = HelpLines(KeyBindings(chosen), HelpPlace::Window);
  EXPECT_EQ(keys_of(bound, "move left"), "A");
  EXPECT_EQ(keys_of(bound, "move right"), "D, Right");
  EXPECT_EQ(keys_of(bound, "sound on/off"), "F8");
  // Keys too many for the column end in "...".
  chosen[static_cast<size_t>(KeyAction::Fire)] = {KeyboardKey::RightShift, KeyboardKey::LeftShift,
                                                  KeyboardKey::Backspace, KeyboardKey::Space};
  const std::string fire = keys_of(HelpLines(KeyBindings(chosen), HelpPlace::Window), "fire");
  EXPECT_TRUE(fire.starts_with("R Shift, ") && fire.ends_with(", ...")) << fire;

  // The page's card has only what the page has: no screenshots, no window sizes, no keys the
  // browser takes; the touch buttons on a touch screen, the pad's once a pad is known.
  for (const bool touch : {false, true}) {
    for (const bool pad : {false, true}) {
      const std::vector<HelpLine> page = HelpLines({}, HelpPlace::Page, touch, pad);
      std::string all;
      for (const HelpLine& line : page)
        all += line.keys + ": " + line.action + "\n";
      SCOPED_TRACE(all);
      EXPECT_EQ(all.find("F12"), std::string::npos);
      EXPECT_EQ(all.find("F9"), std::string::npos);
      EXPECT_EQ(all.find("Ctrl"), std::string::npos);
      EXPECT_EQ(all.find("F11"), std::string::npos);
      EXPECT_NE(all.find("F1: this card"), std::string::npos);
      EXPECT_EQ(all.find("Touch") != std::string::npos, touch);
      EXPECT_EQ(all.find("Pad") != std::string::npos, pad);
    }
  }
}

int Width(std::string_view text) {
  return static_cast<int>(FontTextWidth(text));
}

TEST(Overlay, ANoteTooLongKeepsItsFileName) {
  // Widths from the font: the whole path 297 pixels, without "Pictures/" 261 (with the
  // "..."), without "Vorlimba/" too 206, the file's name alone 191.
  const std::string name = "vorlimba-20261220-163331.png";
  const std::string path = "Pictures/Vorlimba/" + name;
  ASSERT_EQ(Width(path), 297);
  struct Case {
    std::string note;
    int width;
    std::string shown;
  };
  const Case cases[] = {
      {path, 297, path},
      {path, 296, ".../Vorlimba/" + name},
      {path, 260, ".../" + name},
      {path, 205, name},
      {path, 191, name},
      {"Pictures\\Vorlimba\\" + name, 296, "...\\Vorlimba\\" + name},
      {"/home/ann/" + name, 205, name},  // a folder at the start is no folder to leave out
      {"Screenshot failed", 97, "Screenshot failed"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = FitNote(c.note, c.width);
    EXPECT_EQ(shown, c.shown) << c.note << " in " << c.width;
    EXPECT_LE(Width(shown), c.width);
  }
}

TEST(Overlay, ANameTooLongLosesItsMiddle) {
  // The start and the end of the name stay, as many characters of each as fit, and never a
  // part of a character.
  const std::string names[] = {
      "vorlimba-20261220-163331-12.png",
      "Screenshot failed",
      "\xc3\xa4\xc3\xb6\xc3\xbc-\xe7\x94\xbb\xe5\x83\x8f-\xf0\x9f\x93\xb7-x.png",
  };
  for (const std::string& name : names) {
    int widest = 0;
    for (size_t pos = 0; pos < name.size();) {
      const size_t from = pos;
      NextUtf8Char(name, pos);
      widest = std::max(widest, Width(name.substr(from, pos - from)));
    }
    for (int width = Width(name) - 1; width >= 9; --width) {
      SCOPED_TRACE(name + " in " + std::to_string(width));
      const std::string shown = FitNote("Bilder/" + name, width);
      EXPECT_LE(Width(shown), width);
      const size_t dots = shown.find("...");
      ASSERT_NE(dots, std::string::npos) << shown;
      const std::string head = shown.substr(0, dots);
      const std::string tail = shown.substr(dots + 3);
      EXPECT_EQ(name.compare(0, head.size(), head), 0) << shown;
      EXPECT_TRUE(name.size() >= tail.size() &&
                  name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
          << shown;
      for (const std::string& part : {head, tail}) {
        for (size_t pos = 0; pos < part.size();)
          ASSERT_NE(NextUtf8Char(part, pos), kNotAChar) << shown;
      }
      // No more left out than it takes: the room left over is less than a character's.
      EXPECT_GT(Width(shown) + widest, width) << shown;
    }
  }
  EXPECT_EQ(FitNote("vorlimba.png", 9), "...");
  EXPECT_EQ(FitNote("vorlimba.png", 8), "");
}

TEST(Overlay, TheNoteStaysOnOneLineWithAMarginOnEitherSide) {
  // The text's white pixels, at every factor and in a full screen's middle, lie in the band
  // along the playfield's bottom and keep clear of its left and right edges.
  const std::string notes[] = {
      "Pictures/Vorlimba/vorlimba-20261220-163331.png",
      "/home/somebody/with/a/very/long/way/to/Pictures/Vorlimba/vorlimba-20261220-153000-12.png",
      "W",
  };
  for (int factor : {1, 2, 3, 4, 6}) {
    for (const std::string& note : notes) {
      SCOPED_TRACE(note + " at factor " + std::to_string(factor));
      const int size = kPlayfieldSize * factor;
      const int scale = std::max(1, factor / 2);
      const int at = 7 * factor;  // where the playfield lies in the full screen
      Image window(size + 2 * at, size + 2 * at);
      DrawOverlay(window.View(), at, at, factor, Overlay{Card::None, note, {}});
      int left = window.width, right = -1, top = window.height, bottom = -1;
      for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
          if (window.At(x, y) != 0xFFFFFF) continue;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      ASSERT_GE(right, 0) << "no text";
      EXPECT_GE(left - at, kNoteMargin * scale);
      EXPECT_GE(at + size - 1 - right, kNoteMargin * scale);
      EXPECT_GE(top, at + size - (FontLineHeight() + 2) * scale);
      EXPECT_LT(bottom, at + size);
      // Centred, to a pixel of the note's own.
      EXPECT_LE(std::abs((left - at) - (at + size - 1 - right)), 2 * scale);
    }
  }
}

}  // namespace
}  // namespace vorlimba
