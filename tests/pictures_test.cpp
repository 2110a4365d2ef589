// The pictures: every named rectangle of the atlas holds its own sprite in its own colours, the
// title shows the name's colours, the ending stays dim enough for white credits, and the icon is
// the boss on black.
#include "pictures/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "game/sprites.h"
#include "pictures/image.h"

namespace vorlimba {
namespace {

// Reads the finished pictures back pixel by pixel and holds them to fixed sizes, colours and
// shapes. An Entry names a rectangle of one picture. LitPixels turns it into a list of its
// non-black pixels, placed from the rectangle's own corner, and Colours reduces that list to a
// set. The Sprites table pairs entries with what they must hold, and the first three tests loop
// over it; the later ones look closely at single figures. The tests change no shared state, so
// they can run in any order.
constexpr Rgb kBlack = 0;
// A colour is packed as 0xRRGGBB, and the cast keeps the low eight bits. For 0xFF2600, R gives
// 0xFF.
uint8_t R(Rgb c) {
  return static_cast<uint8_t>(c >> 16);
}
// The shift leaves red above green, and the cast cuts it off: 0xFF2600 becomes 0xFF26, then 0x26,
// which is 38.
uint8_t G(Rgb c) {
  return static_cast<uint8_t>(c >> 8);
}
uint8_t B(Rgb c) {
  return static_cast<uint8_t>(c);
}

// The lit pixels of a rectangle of `image`, as (x, y) relative to its corner.
struct Lit {
  int x, y;
  Rgb colour;
};
// Scans row by row from the top, left to right within a row. The test of the two invaders relies
// on this order to compare their lists index by index. The rectangle is not clipped here, so it
// must lie inside the image.
std::vector<Lit> LitPixels(const Image& image, int x0, int y0, int w, int h) {
  std::vector<Lit> lit;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (image.At(x0 + x, y0 + y) != kBlack) lit.push_back({x, y, image.At(x0 + x, y0 + y)});
    }
  }
  return lit;
}
std::vector<Lit> LitPixels(const Entry& e) {
  return LitPixels(PictureImage(e.picture), e.x, e.y, e.w, e.h);
}
std::set<Rgb> Colours(const std::vector<Lit>& lit) {
  std::set<Rgb> colours;
  for (const Lit& p : lit)
    colours.insert(p.colour);
  return colours;
}
bool Overlap(const Entry& a, const Entry& b) {
  return a.picture == b.picture && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}

// Every named rectangle, with what it must hold. `colours`: the exact set of its non-black
// colours (empty where the picture has many). `solid`: every pixel of the rectangle is lit.
struct Sprite {
  const Entry* entry;
  std::set<Rgb> colours;
  bool solid;
};
const std::vector<Sprite>& Sprites() {
  static const Rgb blast = MakeRgb(255, 38, 0);
  // Built once, on the first call. A new entry needs a row here, or the loops skip it and the
  // atlas test takes its lit pixels for strays.
  static const std::vector<Sprite> sprites = {
      {&PlayerSprite, {MakeRgb(0, 255, 0)}, false},
      {&InvaderASprite, {MakeRgb(255, 255, 0)}, false},
      {&InvaderBSprite, {MakeRgb(175, 95, 255)}, false},
      {&ShotSprite, {MakeRgb(255, 251, 240)}, true},
      {&ShotBSprite, {MakeRgb(255, 84, 84), MakeRgb(255, 168, 168), MakeRgb(255, 196, 196)}, false},
      {&BlastSmall, {blast}, false},
      {&BlastLarge, {blast}, false},
      {&StageLabel, {kWhite}, false},
      {&Digit1, {kWhite}, false},
      {&Digit2, {kWhite}, false},
      {&Digit3, {kWhite}, false},
      {&ShieldSprite, {kWhite}, true},
      {&GameOverCard, {}, false},
      {&BossSprite, {}, false},
      {&BossFlashSprite, {}, false},
      {&LaserSpriteA, {}, false},
      {&LaserSpriteB, {}, false},
      {&TitlePicture, {}, false},
      {&EndingPicture, {}, false},
  };
  return sprites;
}

TEST(Pictures, EveryEntryLiesInsideItsPictureAndNoTwoShareAPixel) {
  const Image& atlas = PictureImage(Picture::PicAllChar);
  const Image& title = PictureImage(Picture::PicTitle);
  ASSERT_EQ(atlas.width, 164);
  ASSERT_EQ(atlas.height, 63);
  ASSERT_EQ(title.width, 360);
  ASSERT_EQ(title.height, 180);
  for (const Sprite& sprite : Sprites()) {
    const Entry& e = *sprite.entry;
    const Image& picture = PictureImage(e.picture);
    // The sum x + w is one past the last column, so it may equal the width.
    EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + e.w <= picture.width && e.y + e.h <= picture.height)
        << e.name;
    for (const Sprite& other : Sprites()) {
      // Rows are told apart by the address of their entry, which keeps an entry from being
      // compared with itself. Two different entries are compared twice, once from either side.
      if (other.entry != sprite.entry) {
        EXPECT_FALSE(Overlap(e, *other.entry)) << e.name << " / " << other.entry->name;
      }
    }
  }
}

TEST(Pictures, NothingOfTheAtlasIsLitOutsideTheEntriesButTheStripBesideTheShield) {
  const Image& atlas = PictureImage(Picture::PicAllChar);
  for (int y = 0; y < atlas.height; ++y) {
    for (int x = 0; x < atlas.width; ++x) {
      // Two columns by six rows, 12 pixels. They are tested before in_entry, so they must be white
      // whether or not an entry covers them.
      const bool strip = x >= 36 && x <= 37 && y >= 7 && y <= 12;
      const bool in_entry = std::any_of(Sprites().begin(), Sprites().end(), [&](const Sprite& s) {
        const Entry& e = *s.entry;
        return e.picture == Picture::PicAllChar && x >= e.x && x < e.x + e.w && y >= e.y &&
               y < e.y + e.h;
      });
      if (strip) {
        EXPECT_EQ(atlas.At(x, y), kWhite) << x << "," << y;
      } else if (!in_entry) {
        EXPECT_EQ(atlas.At(x, y), kBlack) << x << "," << y;
      }
    }
  }
}

TEST(Pictures, EachSpriteIsDrawnInItsOwnColours) {
  for (const Sprite& sprite : Sprites()) {
    const std::vector<Lit> lit = LitPixels(*sprite.entry);
    EXPECT_FALSE(lit.empty()) << sprite.entry->name;
    if (!sprite.colours.empty()) {
      // The sets must be equal, so a missing colour fails just as an extra one does.
      EXPECT_EQ(Colours(lit), sprite.colours) << sprite.entry->name;
    }
    if (sprite.solid) {
      // LitPixels leaves black out, so a single black pixel makes the count fall short of w * h.
      EXPECT_EQ(lit.size(), size_t(sprite.entry->w * sprite.entry->h)) << sprite.entry->name;
    }
  }
}

TEST(Pictures, TheBInvaderIsTheAInvaderInAnotherColour) {
  const std::vector<Lit> a = LitPixels(InvaderASprite), b = LitPixels(InvaderBSprite);
  // Must stop the test on a mismatch, because the loop indexes b by the size of a. Colours are
  // left to the table.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y) << i;
}

TEST(Pictures, TheCannonHasAOnePixelTipAndAFullBase) {
  const std::vector<Lit> cannon = LitPixels(PlayerSprite);
  EXPECT_EQ(std::count_if(cannon.begin(), cannon.end(), [](const Lit& p) { return p.y == 0; }), 1);
  // With exactly one lit pixel in row 0, this fixes the tip at column 4.
  EXPECT_NE(PictureImage(Picture::PicAllChar).At(PlayerSprite.x + 4, PlayerSprite.y), kBlack);
  EXPECT_EQ(std::count_if(cannon.begin(), cannon.end(), [](const Lit& p) { return p.y >= 4; }), 18);
}

TEST(Pictures, TheBlastRingsAreSixDotsThenEightWiderOnes) {
  // The bounds x0 to x1 and y0 to y1 are inclusive and count from the entry's own corner.
  struct Ring {
    const Entry* entry;
    size_t dots;
    int x0, x1, y0, y1;
  };
  std::set<std::pair<int, int>> both;
  for (const Ring& ring : {Ring{&BlastSmall, 6, 2, 6, 2, 4}, Ring{&BlastLarge, 8, 1, 7, 0, 5}}) {
    const std::vector<Lit> dots = LitPixels(*ring.entry);
    EXPECT_EQ(dots.size(), ring.dots) << ring.entry->name;
    for (const Lit& p : dots) {
      EXPECT_TRUE(p.x >= ring.x0 && p.x <= ring.x1 && p.y >= ring.y0 && p.y <= ring.y1)
          << ring.entry->name << " " << p.x << "," << p.y;
      both.insert({p.x, p.y});
    }
  }
  // The set merges equal offsets, so 6 + 8 = 14 holds only if the rings share none; one shared dot
  // would give 13.
  EXPECT_EQ(both.size(), 14u) << "fourteen dots where both rings are drawn";
}

TEST(Pictures, TheBossFillsItsCellAndItsFlashIsTheSameFigureNowhereDarker) {
  const Image& atlas = PictureImage(Picture::PicAllChar);
  const std::vector<Lit> boss = LitPixels(BossSprite);
  EXPECT_TRUE(std::any_of(boss.begin(), boss.end(), [](const Lit& p) { return p.x == 0; }));
  EXPECT_TRUE(std::any_of(boss.begin(), boss.end(), [](const Lit& p) { return p.x == 60; }));
  EXPECT_TRUE(std::any_of(boss.begin(), boss.end(), [](const Lit& p) { return p.y == 0; }));
  EXPECT_TRUE(std::any_of(boss.begin(), boss.end(), [](const Lit& p) { return p.y == 44; }));
  for (int y = 0; y < BossSprite.h; ++y) {
    for (int x = 0; x < BossSprite.w; ++x) {
      const Rgb normal = atlas.At(BossSprite.x + x, BossSprite.y + y);
      const Rgb flash = atlas.At(BossFlashSprite.x + x, BossFlashSprite.y + y);
      // Compares two truths, not two colours: a pixel is black in both figures or in neither, so
      // the outlines match.
      EXPECT_EQ(normal == kBlack, flash == kBlack) << x << "," << y;
      // Channels are compared one by one because packed values would mislead: 0x010000 is greater
      // than 0x0000FF although its blue is darker.
      EXPECT_TRUE(R(flash) >= R(normal) && G(flash) >= G(normal) && B(flash) >= B(normal))
          << x << "," << y;
    }
  }
}

TEST(Pictures, TheGameOverCardHasTheCreatureAboveTheWhiteWord) {
  bool creature = false, word = false;
  for (const Lit& p : LitPixels(GameOverCard)) {
    const bool in_creature = p.y >= 6 && p.y <= 28, in_word = p.y >= 34 && p.y <= 40;
    // Rows 29 to 33 between the two parts must stay black, as must those above 6 and below 40.
    EXPECT_TRUE(in_creature || in_word) << p.x << "," << p.y;
    if (in_word) {
      EXPECT_EQ(p.colour, kWhite) << p.x << "," << p.y;
    }
    creature = creature || in_creature;
    word = word || in_word;
  }
  // The loop alone would pass with one part absent, or with nothing lit at all.
  EXPECT_TRUE(creature && word);
}

TEST(Pictures, TheTitleShowsTheNamesColours) {
  const std::set<Rgb> title = Colours(LitPixels(TitlePicture));
  // Only asks that these four are present; the title may hold other colours too.
  for (Rgb c : {MakeRgb(255, 222, 0), MakeRgb(63, 255, 93), MakeRgb(165, 195, 231), kWhite})
    EXPECT_EQ(title.count(c), 1u) << std::hex << c;
}

TEST(Pictures, TheEndingsBossStaysLowAndDimEnoughForWhiteCredits) {
  const std::vector<Lit> ending = LitPixels(EndingPicture);
  // Without this an all-black picture would pass, as the loop would have nothing to check.
  EXPECT_FALSE(ending.empty());
  for (const Lit& p : ending) {
    EXPECT_TRUE(R(p.colour) <= 99 && G(p.colour) <= 99 && B(p.colour) <= 99)
        << std::hex << p.colour;
    EXPECT_TRUE(p.x >= 39 && p.x <= 144 && p.y >= 65 && p.y <= 132) << p.x << "," << p.y;
  }
}

TEST(Pictures, TheIconIsTheBossOnBlack) {
  const Image& icon = WindowIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // Drawn in the boss's own colours, every one of its main parts there: wings, face, beak,
  // belly; the rest black.
  const Image& atlas = PictureImage(Picture::PicAllChar);
  std::set<Rgb> boss_colours;
  for (const Lit& p : LitPixels(BossSprite))
    boss_colours.insert(p.colour);
  // Taken from all the pixels, so black is in this set, while boss_colours lacks it; hence the
  // separate test for black below.
  const std::set<Rgb> icon_colours(icon.pixels.begin(), icon.pixels.end());
  for (Rgb colour : icon_colours) {
    EXPECT_TRUE(colour == kBlack || boss_colours.count(colour) == 1) << std::hex << colour;
  }
  auto boss_at = [&](int x, int y) { return atlas.At(BossSprite.x + x, BossSprite.y + y); };
  const Rgb wing = boss_at(2, 22), face = boss_at(30, 16), beak = boss_at(30, 19),
            belly = boss_at(36, 30);
  for (Rgb part : {wing, face, beak, belly}) {
    // A black sample would make the next check pass on the icon's background alone.
    EXPECT_NE(part, kBlack);
    EXPECT_EQ(icon_colours.count(part), 1u) << std::hex << part;
  }
  // The figure stands in the middle, as wide as the icon but for its margin, left and right
  // alike.
  int lit = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool here = icon.At(x, y) != kBlack;
      lit += here;
      // Column x is mirrored to 31 - x, so 0 pairs with 31 and 15 with 16.
      EXPECT_EQ(here, icon.At(31 - x, y) != kBlack) << x << "," << y;
      if (x == 0 || y == 0 || x == 31 || y == 31) {
        EXPECT_FALSE(here) << x << "," << y;
      }
    }
  }
  // 1024 / 3 is 341 in whole numbers, so at least 342 pixels must be lit.
  EXPECT_GT(lit, 32 * 32 / 3);
}

}  // namespace
}  // namespace vorlimba
