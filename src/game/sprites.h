// The table of the game's named sprites.
//
// Every sprite is a fixed rectangle of the sprite atlas (PicAllChar) or of the title/ending
// picture (PicTitle); each draw of the game names its entry here and copies exactly that
// rectangle.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace vorlimba {

struct Entry {
  std::string_view name;
  Picture picture;
  int x, y, w, h;
};

// clang-format off
inline constexpr Entry PlayerSprite    {"PlayerSprite",    Picture::PicAllChar,   0,  0,   9,   6};
inline constexpr Entry InvaderASprite  {"InvaderASprite",  Picture::PicAllChar,   0,  6,   9,   6};
inline constexpr Entry InvaderBSprite  {"InvaderBSprite",  Picture::PicAllChar,   0, 12,   9,   6};
inline constexpr Entry ShotSprite      {"ShotSprite",      Picture::PicAllChar,   9,  0,   1,   4};
inline constexpr Entry ShotBSprite     {"ShotBSprite",     Picture::PicAllChar,  10,  0,   5,   4};
inline constexpr Entry BlastSmall      {"BlastSmall",      Picture::PicAllChar,   9,  6,   9,   6};
inline constexpr Entry BlastLarge      {"BlastLarge",      Picture::PicAllChar,   9, 12,   9,   6};
inline constexpr Entry StageLabel      {"StageLabel",      Picture::PicAllChar,  18,  0,  24,   7};
inline constexpr Entry Digit1          {"Digit1",          Picture::PicAllChar,  18,  7,   2,   7};
inline constexpr Entry Digit2          {"Digit2",          Picture::PicAllChar,  20,  7,   4,   7};
inline constexpr Entry Digit3          {"Digit3",          Picture::PicAllChar,  24,  7,   4,   7};
inline constexpr Entry ShieldSprite    {"ShieldSprite",    Picture::PicAllChar,  28,  7,   8,   6};
inline constexpr Entry GameOverCard    {"GameOverCard",    Picture::PicAllChar,   0, 18,  42,  45};
inline constexpr Entry BossSprite      {"BossSprite",      Picture::PicAllChar,  42,  0,  61,  45};
inline constexpr Entry BossFlashSprite {"BossFlashSprite", Picture::PicAllChar, 103,  0,  61,  45};
inline constexpr Entry LaserSpriteA    {"LaserSpriteA",    Picture::PicAllChar,  58, 45,  12,  18};
inline constexpr Entry LaserSpriteB    {"LaserSpriteB",    Picture::PicAllChar,  70, 45,  12,  18};
inline constexpr Entry TitlePicture    {"TitlePicture",    Picture::PicTitle,     0,  0, 180, 180};
inline constexpr Entry EndingPicture   {"EndingPicture",   Picture::PicTitle,   180,  0, 180, 180};
// clang-format on

// Copies the whole of `entry` onto the playfield with its top-left corner at (dx, dy).
inline void BlitOr(int dx, int dy, const Entry& entry) {
  BlitOr(dx, dy, entry.w, entry.h, entry.picture, entry.x, entry.y);
}

}  // namespace vorlimba
