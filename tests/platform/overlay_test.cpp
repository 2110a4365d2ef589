// What the window draws over the game's picture: the pause and help cards, and the note.
#include "platform/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pictures/font.h"
#include "platform/playfield.h"
#include "platform/screenshot.h"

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
    DrawOverlay(one.View(), 0, 0, 1, Overlay{card, ""});
    for (int factor : {2, 3, 6}) {
      SCOPED_TRACE("factor " + std::to_string(factor));
      Image big = Checkers(kPlayfieldSize * factor, factor);
      DrawOverlay(big.View(), 0, 0, factor, Overlay{card, ""});
      EXPECT_TRUE(big.pixels == ScaledPicture(one, factor).pixels);
    }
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
      {{Card::Help, long_note}, 1},
      {{Card::Paused, long_note}, 1},
      {{Card::None, long_note}, 3},
      {{Card::Help, ""}, 4},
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

TEST(Overlay, TheHelpCardsColumnsDoNotRunIntoEachOther) {
  for (size_t i = 0; i < kHelpLineCount; ++i) {
    const HelpLine& line = kHelpLines[i];
    EXPECT_LT(kHelpKeysX + FontTextWidth(line.keys), kHelpActionsX - 2) << line.keys;
    EXPECT_LE(kHelpActionsX + FontTextWidth(line.action), kPlayfieldSize - 2) << line.action;
  }
}

}  // namespace
}  // namespace vorlimba
