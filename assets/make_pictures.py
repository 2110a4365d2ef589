#!/usr/bin/python3
"""Draws the game's three pictures and writes them as the BMP files the build embeds.

  assets/atlas.bmp   164 x 63   the sprite atlas every sprite is copied from
  assets/title.bmp   360 x 180  the title screen (left half) and the ending backdrop (right)
  assets/icon.bmp     32 x 32   the window icon
  assets/icons/vorlimba-{16,32,48,64,128,256,512}.png   the icon for desktop installation
  assets/icons/vorlimba-{32,192,256,512}.png   the icon of the page and the installed web app
  assets/icons/vorlimba.ico   the Windows program's icon (16 to 256 pixels)

All three BMPs are uncompressed 8-bit palettised bitmaps: a 40-byte BITMAPINFOHEADER, a
256-entry palette whose index 0 is black, one byte a pixel, rows bottom-up and padded to four
bytes. Black is transparent when the game ORs a sprite onto the playfield, so every sprite is
drawn on black and nothing outside a sprite's rectangle may be lit.

Small sprites are pixel maps below (one character a pixel, '.' is black, the legend next to
each map names the colours); the boss, the title and the ending are drawing code. Edit either
and run the script again:
  /usr/bin/python3 assets/make_pictures.py
The output depends on nothing but this file, Pillow and the IPA P Gothic font (Debian's
fonts-ipafont-gothic) used for the Japanese prompt of the title screen, so running it twice
writes the same bytes. assets/make_contact_sheet.py shows the result enlarged.
"""

import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
PROMPT_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# --- Colours the game's look depends on --------------------------------------------------------
CANNON = (0, 255, 0)
INVADER_A = (255, 255, 0)
INVADER_B = (175, 95, 255)
SHOT = (255, 251, 240)
SHOT_B_RIM = (255, 84, 84)
SHOT_B_CORE = (255, 168, 168)
SHOT_B_GLOSS = (255, 196, 196)
BLAST = (255, 38, 0)
TITLE_FIRST = (255, 222, 0)
TITLE_SECOND = (63, 255, 93)
WING = (165, 195, 231)

# The named rectangles: (name, picture, x, y, w, h). The game's own table is the same.
ENTRIES = [
    ("PlayerSprite", "atlas", 0, 0, 9, 6),
    ("InvaderASprite", "atlas", 0, 6, 9, 6),
    ("InvaderBSprite", "atlas", 0, 12, 9, 6),
    ("ShotSprite", "atlas", 9, 0, 1, 4),
    ("ShotBSprite", "atlas", 10, 0, 5, 4),
    ("BlastSmall", "atlas", 9, 6, 9, 6),
    ("BlastLarge", "atlas", 9, 12, 9, 6),
    ("StageLabel", "atlas", 18, 0, 24, 7),
    ("Digit1", "atlas", 18, 7, 2, 7),
    ("Digit2", "atlas", 20, 7, 4, 7),
    ("Digit3", "atlas", 24, 7, 4, 7),
    ("ShieldSprite", "atlas", 28, 7, 8, 6),
    ("GameOverCard", "atlas", 0, 18, 42, 45),
    ("BossSprite", "atlas", 42, 0, 61, 45),
    ("BossFlashSprite", "atlas", 103, 0, 61, 45),
    ("LaserSpriteA", "atlas", 58, 45, 12, 18),
    ("LaserSpriteB", "atlas", 70, 45, 12, 18),
    ("TitlePicture", "title", 0, 0, 180, 180),
    ("EndingPicture", "title", 180, 0, 180, 180),
]
RECT = {name: (x, y, w, h) for name, _, x, y, w, h in ENTRIES}

# The shield block continues two pixels to the right of its entry; that strip is never drawn.
SHIELD_STRIP = (36, 7, 2, 6)


# --- A small canvas ----------------------------------------------------------------------------
class Canvas:
    def __init__(self, w, h, fill=BLACK):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def get(self, x, y):
        return self.px[y][x]

    def put(self, x, y, colour):
        if self.inside(x, y):
            self.px[y][x] = colour

    def fill_rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, colour)

    def paste(self, other, x0, y0):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] != BLACK:
                    self.put(x0 + x, y0 + y, other.px[y][x])

    def to_image(self):
        img = Image.new("RGB", (self.w, self.h))
        img.putdata([c for row in self.px for c in row])
        return img


def pixel_map(canvas, x0, y0, rows, legend, mirror=False):
    """Draws a map of characters; with mirror, each row is the left half and is reflected."""
    for y, row in enumerate(rows):
        if mirror:
            row = row + row[::-1]
        for x, ch in enumerate(row):
            if ch != ".":
                canvas.put(x0 + x, y0 + y, legend[ch])


def check_width(name, rows, width):
    for i, row in enumerate(rows):
        if len(row) != width:
            sys.exit(f"{name}: row {i} is {len(row)} wide, not {width}")


# --- The small sprites -------------------------------------------------------------------------
PLAYER = [
    "....#....",
    "...###...",
    "#.#####.#",
    ".#######.",
    "#########",
    "#########",
]

INVADER = [
    "..#####..",
    ".#######.",
    "##.###.##",
    "#########",
    ".##...##.",
    "##.....##",
]

SHOT_B = [
    ".rrr.",
    "rqqqr",
    "rpppr",
    ".rrr.",
]

# Explosion rings as (column, row) in the 9 x 6 cell: six dots for the first frame, eight wider
# ones for the second. They never share a dot, so the frame that shows both has fourteen.
BLAST_SMALL_DOTS = [(3, 2), (5, 2), (2, 3), (6, 3), (3, 4), (5, 4)]
BLAST_LARGE_DOTS = [(3, 0), (5, 0), (1, 2), (7, 2), (1, 3), (7, 3), (3, 5), (5, 5)]

# Capitals and digits, 7 pixels high.
GLYPHS_7 = {
    "S": [".###", "#...", "#...", ".##.", "...#", "...#", "###."],
    "T": ["####", ".##.", ".##.", ".##.", ".##.", ".##.", ".##."],
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "G": [".###", "#...", "#...", "#.##", "#..#", "#..#", ".###"],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "1": [".#", "##", ".#", ".#", ".#", ".#", ".#"],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "3": ["###.", "...#", "...#", ".##.", "...#", "...#", "###."],
}
# Small letters, 5 pixels high, sitting on the same baseline as the capitals.
GLYPHS_5 = {
    "a": [".##.", "...#", ".###", "#..#", ".###"],
    "m": ["##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "e": [".##.", "#..#", "####", "#...", ".###"],
    "v": ["#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "r": ["#.##", "##..", "#...", "#...", "#..."],
}


def draw_word(canvas, x, y, word, colour):
    """Draws a word of 7-high capitals and 5-high small letters, one pixel apart; returns its width."""
    start = x
    for ch in word:
        if ch in GLYPHS_7:
            rows, top = GLYPHS_7[ch], 0
        else:
            rows, top = GLYPHS_5[ch], 2
        pixel_map(canvas, x, y + top, rows, {"#": colour})
        x += len(rows[0]) + 1
    return x - start - 1


def word_width(word):
    widths = [len((GLYPHS_7.get(ch) or GLYPHS_5[ch])[0]) for ch in word]
    return sum(widths) + len(widths) - 1


# The game-over card's insect, seen from above: the left half of its 42 x 23 picture (the right
# half is its mirror image).
INSECT_LEFT = [
    ".............L.......",
    "..............L......",
    "...............L.....",
    "....kkkk........L.bbb",
    "..kkWWWWkk.......bBBB",
    ".kWWWWWWWWk.....bBPPB",
    "kWWhWWWWWWWk....bBPpP",
    "kWWWhWWWWWWWk...bBPPB",
    "kWWWWhWWWWWWWk...bBBB",
    "kWWWWWhhWWWWWWk..dGGg",
    ".kWWWWWWhWWWWWWk.dGgG",
    ".kWWWWWWWhhWWWWkdGGgG",
    "..kWWWWWWWWhhWWkdGGGG",
    "...kkWWWWWWWWWkLdGGGG",
    ".....kkkkkkkkkL..dGGg",
    "...........LL....dGGG",
    "..........L......dGGg",
    "..........L.......dGG",
    "..........L.......yYY",
    ".................yYYY",
    "..................yYY",
    "...................yY",
    "....................y",
]
INSECT_LEGEND = {
    "W": WING,
    "k": (112, 140, 196),  # wing rim
    "h": (205, 222, 245),  # wing vein highlight
    "L": (150, 150, 158),  # legs and feelers
    "b": (96, 56, 28),  # head rim
    "B": (150, 92, 48),  # brown head
    "P": (255, 120, 176),  # pink eyes
    "p": (255, 220, 236),  # eye glint
    "d": (12, 112, 52),  # body rim
    "G": (34, 190, 82),  # green body
    "g": (150, 255, 176),  # gloss
    "y": (230, 160, 0),  # tail tip rim
    "Y": (255, 224, 0),  # yellow tail tip
}

# The boss's laser: a falling fireball, two frames.
LASER_A = [
    "..o....o....",
    "..o..o.o..o.",
    ".oy..o.y..o.",
    ".yy..y.yy.y.",
    ".yy.yy.yy.y.",
    "yyyYyyyYyyyy",
    ".yYYYYYYYYy.",
    "yyYcccccccYy",
    "yYccccwcccYy",
    "yYcccwwwccYy",
    "yYccwwwwwcYy",
    "yYccwwwwwcYy",
    "yYcccwwwccYy",
    "yYcccccccYYy",
    ".yYcccccYYy.",
    ".yyYYYYYYyy.",
    "..yyyyyyyy..",
    "....yyyy....",
]
LASER_B = [
    "...n....n...",
    "...s..g.s...",
    "..gy.n.yy.s.",
    "..yy.s.yy.y.",
    ".yy.yy.yyyy.",
    ".yyyYyyYyyy.",
    ".yYYYYYYYYy.",
    ".yYcccccccy.",
    ".yYcccwcccy.",
    ".yYccwwwccy.",
    ".yYcwwwwwcy.",
    ".yYcwwwwwcy.",
    ".yYccwwwccy.",
    ".yYcccccccy.",
    "..yYcccccy..",
    "..yyYYYYyy..",
    "...yyyyyy...",
    ".....yy.....",
]
LASER_LEGEND = {
    "o": (96, 96, 16),  # dark olive flame tip
    "n": (16, 24, 112),  # navy flame tip
    "s": (70, 130, 180),  # steel blue flame tip
    "g": (128, 128, 128),  # grey flame tip
    "y": (255, 214, 0),  # flame
    "Y": (255, 242, 40),  # bright yellow rim
    "c": (255, 250, 176),  # pale yellow core
    "w": (255, 255, 228),  # hot centre
}


# --- Shape helpers -----------------------------------------------------------------------------
def in_ellipse(u, v, cx, cy, rx, ry):
    return ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1.0


def in_polygon(u, v, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        (xi, yi), (xj, yj) = pts[i], pts[j]
        if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def dist_to_segment(u, v, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(u - ax - t * dx, v - ay - t * dy)


def scale(c, f):
    return tuple(min(255, int(round(ch * f))) for ch in c)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


# --- The boss ----------------------------------------------------------------------------------
# The boss is a round winged creature seen from the front. Its shapes are given in the
# coordinates of its 61 x 45 sprite (pixel centres at i + 0.5) and are sampled at any scale,
# so the same creature appears on the title screen and, beaten, in the ending.
BOSS_W, BOSS_H = 61, 45
AXIS = BOSS_W / 2.0

# Pivot of the left wing and its feathers: (angle in degrees from straight out, up positive,
# length from the pivot). Between two feathers the edge dips, which makes the scalloped tips.
WING_PIVOT = (AXIS - 11.0, 24.0)
FEATHERS = [(72, 20.0), (50, 22.5), (28, 22.0), (6, 20.0), (-17, 16.5), (-38, 12.5)]

BOSS_COLOURS = {
    "wing": WING,
    "wing_rim": (104, 134, 196),
    "wing_line": (128, 160, 212),
    "wing_light": (214, 228, 248),
    "leg": (146, 146, 154),
    "leg_dark": (100, 100, 110),
    "body": (30, 176, 72),
    "body_rim": (10, 104, 44),
    "body_light": (120, 236, 140),
    "gloss": (224, 255, 228),
    "tip": (255, 220, 0),
    "tip_rim": (224, 148, 0),
    "face": (226, 186, 132),
    "face_rim": (176, 128, 80),
    "cheek": (240, 150, 130),
    "cap": (66, 66, 76),
    "cap_rim": (36, 36, 44),
    "cap_light": (118, 118, 132),
    "eye": BLACK,
    "glint": WHITE,
    "beak": (236, 66, 96),
    "beak_rim": (170, 30, 60),
    "beak_light": (255, 150, 164),
}


def wing_part(u, v):
    """Returns 'wing', 'wing_line' or None for a point of the left wing."""
    px, py = WING_PIVOT
    du, dv = px - u, py - v  # outward is -u, up is -v
    r = math.hypot(du, dv)
    if r < 0.01:
        return "wing"
    ang = math.degrees(math.atan2(dv, du))
    # The wing's reach at this angle: each feather is a lobe centred on its own angle.
    reach = 0.0
    line = False
    for i, (fa, fl) in enumerate(FEATHERS):
        half = 13.0
        d = abs(ang - fa)
        if d <= half:
            lobe = fl * math.sqrt(max(0.0, 1.0 - (d / half) ** 2 * 0.35))
            if lobe > reach:
                reach = lobe
        if i > 0:
            mid = (fa + FEATHERS[i - 1][0]) / 2.0
            if abs(ang - mid) * math.pi / 180.0 * r < 0.55 and r > 8.0:
                line = True
    if r > reach:
        return None
    return "wing_line" if line else "wing"


def boss_part(u, v, beaten=False):
    """The part of the boss under the point (u, v) of its sprite, or None."""
    au = abs(u - AXIS)  # distance from the middle: the figure is symmetric apart from its gloss
    # Cap: a dome over the head.
    if in_ellipse(au, v, 0, 12.0, 14.2, 12.0) and v < 9.0:
        return "cap"
    # Eyes and beak sit on the face.
    face = in_ellipse(au, v, 0, 15.0, 13.0, 10.5)
    if face:
        if not beaten and in_ellipse(au, v, 5.2, 14.2, 1.9, 2.9):
            return "eye"
        if beaten and v > 11.0 and v < 17.5 and abs(abs(au - 5.2) - abs(v - 14.2)) < 0.75:
            return "eye"  # eyes crossed out: the creature is beaten
        if v >= 17.0 and v <= 23.0 and au <= (23.0 - v) * 0.62 + 0.5:
            return "beak"
        if in_ellipse(au, v, 9.6, 19.0, 2.2, 1.4):
            return "cheek"
        return "face"
    # Body: a round green belly with a yellow tip at the bottom.
    if in_ellipse(au, v, 0, 28.0, 15.5, 13.5):
        return "tip" if v > 37.5 else "body"
    if v > 40.0 and v < 44.0 and au < (44.0 - v) * 0.9:
        return "tip"
    # Thin legs with little feet.
    if dist_to_segment(au, v, (8.2, 37.0), (9.6, 43.5)) < 0.6 or (
        v > 43.0 and au > 8.0 and au < 12.5
    ):
        return "leg"
    # Wings on both sides.
    if au > 9.0:
        return wing_part(AXIS - au, v)
    return None


def paint_boss_parts(w, h, s, ox, oy, beaten=False):
    """Samples the boss at scale s into a w x h grid of parts, its sprite's corner at (ox, oy)."""
    grid = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            u = (x - ox + 0.5) / s
            v = (y - oy + 0.5) / s
            if 0 <= u < BOSS_W and 0 <= v < BOSS_H:
                grid[y][x] = boss_part(u, v, beaten)
    return grid


FAMILY = {"wing_line": "wing", "tip": "body", "cheek": "face"}
DEPTH = {"wing": 0, "leg": 1, "body": 2, "face": 3, "cap": 4, "eye": 5, "beak": 5}


def colour_boss(grid, s, ox, oy, glints=True):
    """Turns a grid of parts into colours: rims where a part meets what lies behind it, gloss."""
    h, w = len(grid), len(grid[0])
    out = Canvas(w, h)
    c = BOSS_COLOURS
    for y in range(h):
        for x in range(w):
            part = grid[y][x]
            if part is None:
                continue
            fam = FAMILY.get(part, part)
            u = (x - ox + 0.5) / s
            v = (y - oy + 0.5) / s

            def behind(nx, ny):
                if not (0 <= nx < w and 0 <= ny < h) or grid[ny][nx] is None:
                    return True
                other = FAMILY.get(grid[ny][nx], grid[ny][nx])
                return other != fam and DEPTH[other] < DEPTH[fam]

            rim = any(behind(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            if part == "wing":
                if rim:
                    col = c["wing_rim"]
                elif near_wing_top(u, v):
                    col = c["wing_light"]
                else:
                    col = c["wing"]
            elif part == "wing_line":
                col = c["wing_rim"] if rim else c["wing_line"]
            elif part == "leg":
                col = c["leg"] if v < 43.0 else c["leg_dark"]
            elif part == "body":
                col = c["body_rim"] if rim else c["body"]
                if not rim and in_ellipse(u, v, AXIS - 9.0, 30.0, 2.6, 5.0):
                    col = c["body_light"]
                if not rim and in_ellipse(u, v, AXIS - 9.2, 28.5, 0.9, 1.8):
                    col = c["gloss"]
                if not rim and not in_ellipse(u, v, AXIS - 2.5, 26.0, 15.5, 13.5):
                    col = c["body_rim"]  # the lower right of the belly is in shade
            elif part == "tip":
                col = c["tip_rim"] if rim else c["tip"]
            elif part == "face":
                col = c["face_rim"] if rim else c["face"]
            elif part == "cheek":
                col = c["cheek"]
            elif part == "cap":
                col = c["cap_rim"] if rim or v > 8.0 else c["cap"]
                if not rim and in_ellipse(u, v, AXIS - 5.0, 3.6, 4.0, 1.5):
                    col = c["cap_light"]
            elif part == "eye":
                col = c["eye"]
                eye_u = AXIS - 5.2 if u < AXIS else AXIS + 5.2
                if glints and in_ellipse(u, v, eye_u - 0.8, 12.5, 0.55, 0.55):
                    col = c["glint"]
            elif part == "beak":
                col = c["beak"]
                if u > AXIS and (rim or u - AXIS > (23.0 - v) * 0.62 - 0.9):
                    col = c["beak_rim"]  # its right side is in shade
                if not rim and u < AXIS - 0.5 and v < 19.0:
                    col = c["beak_light"]
            out.px[y][x] = col
    return out


def near_wing_top(u, v):
    """True just under the wing's upper edge, where it catches the light."""
    au = abs(u - AXIS)
    return v < WING_PIVOT[1] and wing_part(AXIS - au, v - 2.2) is None


def boss_sprite():
    grid = paint_boss_parts(BOSS_W, BOSS_H, 1.0, 0, 0)
    return colour_boss(grid, 1.0, 0, 0)


def boss_flash(normal):
    """The hit flash: the same figure, every pixel brighter (wings white, the rest bleached)."""
    out = Canvas(normal.w, normal.h)
    wing_tones = {BOSS_COLOURS[k] for k in ("wing", "wing_rim", "wing_line", "wing_light")}
    for y in range(normal.h):
        for x in range(normal.w):
            col = normal.px[y][x]
            if col == BLACK:
                continue
            if col == BOSS_COLOURS["wing"]:
                out.px[y][x] = WHITE
            elif col in wing_tones:
                out.px[y][x] = mix(col, WHITE, 0.72)
            else:
                out.px[y][x] = mix(col, WHITE, 0.6)
    return out


# --- The atlas ---------------------------------------------------------------------------------
def make_atlas():
    atlas = Canvas(164, 63)

    def at(name):
        return RECT[name][:2]

    for name, rows in (("PlayerSprite", PLAYER), ("InvaderASprite", INVADER),
                       ("InvaderBSprite", INVADER), ("ShotBSprite", SHOT_B),
                       ("LaserSpriteA", LASER_A), ("LaserSpriteB", LASER_B)):
        check_width(name, rows, RECT[name][2])
        if len(rows) != RECT[name][3]:
            sys.exit(f"{name}: {len(rows)} rows, not {RECT[name][3]}")
    pixel_map(atlas, *at("PlayerSprite"), PLAYER, {"#": CANNON})
    pixel_map(atlas, *at("InvaderASprite"), INVADER, {"#": INVADER_A})
    pixel_map(atlas, *at("InvaderBSprite"), INVADER, {"#": INVADER_B})
    atlas.fill_rect(*RECT["ShotSprite"], SHOT)
    pixel_map(atlas, *at("ShotBSprite"), SHOT_B,
              {"r": SHOT_B_RIM, "p": SHOT_B_CORE, "q": SHOT_B_GLOSS})
    for name, dots in (("BlastSmall", BLAST_SMALL_DOTS), ("BlastLarge", BLAST_LARGE_DOTS)):
        x0, y0 = at(name)
        for dx, dy in dots:
            atlas.put(x0 + dx, y0 + dy, BLAST)

    x0, y0 = at("StageLabel")
    if draw_word(atlas, x0, y0, "STAGE", WHITE) != RECT["StageLabel"][2]:
        sys.exit("STAGE does not fill its entry")
    for digit in "123":
        name = "Digit" + digit
        check_width(name, GLYPHS_7[digit], RECT[name][2])
        pixel_map(atlas, *at(name), GLYPHS_7[digit], {"#": WHITE})
    atlas.fill_rect(*RECT["ShieldSprite"], WHITE)
    atlas.fill_rect(*SHIELD_STRIP, WHITE)

    # The game-over card: the insect in rows 6 to 28, the word in rows 34 to 40.
    cx, cy = at("GameOverCard")
    check_width("insect", INSECT_LEFT, 21)
    pixel_map(atlas, cx, cy + 6, INSECT_LEFT, INSECT_LEGEND, mirror=True)
    word = "GameOver"
    draw_word(atlas, cx + (42 - word_width(word)) // 2, cy + 34, word, WHITE)

    boss = boss_sprite()
    atlas.paste(boss, *at("BossSprite"))
    atlas.paste(boss_flash(boss), *at("BossFlashSprite"))

    pixel_map(atlas, *at("LaserSpriteA"), LASER_A, LASER_LEGEND)
    pixel_map(atlas, *at("LaserSpriteB"), LASER_B, LASER_LEGEND)
    return atlas



# --- Hand-drawn lettering ----------------------------------------------------------------------
# A letter is a list of strokes; a stroke is a list of points drawn as a round pen would draw
# it. Arcs are expanded into points by arc(). Coordinates are in title pixels, relative to the
# letter's own origin on the baseline (y grows downward, so the top of a capital is negative).
def arc(cx, cy, rx, ry, a0, a1, steps=24):
    """Points on an ellipse from angle a0 to a1 (degrees, 0 = right, 90 = down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps)))
            for i in range(steps + 1)]


LETTERS = {
    # name: (advance, strokes)
    "V": (30, [[(-1, -38), (2, -35), (14, 0), (27, -36), (31, -39)]]),
    "o": (26, [arc(12, -12, 11.5, 12, 0, 360, 40)]),
    "r": (19, [[(1, -23), (1, 0)], [(1, -12)] + arc(12, -12, 11, 10, 180, 300, 10)]),
    "l": (12, [[(3, -38), (3, -7)] + arc(9, -6, 6, 6, 180, 90, 8)[1:]]),
    "i": (8, [[(3, -22), (3, 0)], [(3, -33), (3, -32)]]),
    "m": (36, [[(1, -23), (1, 0)],
               [(1, -14)] + arc(9, -14, 8, 9, 180, 360, 12) + [(17, 0)],
               [(17, -14)] + arc(25, -14, 8, 9, 180, 360, 12) + [(33, 0)]]),
    "b": (27, [[(1, -39), (1, 0)], arc(12, -11.5, 11, 11.5, 0, 360, 40)]),
    "a": (28, [arc(12, -11.5, 11, 11.5, 0, 360, 40), [(24, -23), (24, -4), (27, 0)]]),
}


def disc(radius):
    r = int(math.ceil(radius))
    return [(dx, dy) for dy in range(-r, r + 1) for dx in range(-r, r + 1)
            if dx * dx + dy * dy <= radius * radius]


def stroke_mask(w, h, strokes, radius):
    """The pixels a round pen of the given radius covers along the strokes."""
    mask = set()
    pen = disc(radius)
    for points in strokes:
        samples = []
        if len(points) == 1:
            samples = points
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            n = max(1, int(math.hypot(bx - ax, by - ay) * 3))
            samples += [(ax + (bx - ax) * i / n, ay + (by - ay) * i / n) for i in range(n + 1)]
        for sx, sy in samples:
            cx, cy = int(round(sx)), int(round(sy))
            for dx, dy in pen:
                if 0 <= cx + dx < w and 0 <= cy + dy < h:
                    mask.add((cx + dx, cy + dy))
    return mask


def grow(mask, radius, w, h):
    out = set()
    pen = disc(radius)
    for x, y in mask:
        for dx, dy in pen:
            if 0 <= x + dx < w and 0 <= y + dy < h:
                out.add((x + dx, y + dy))
    return out


def lettering(word, x0, baseline, slant, bounce):
    """The strokes of a word, slanted forward, each letter lifted or dropped a little."""
    strokes = []
    x = x0
    for i, ch in enumerate(word):
        advance, letter = LETTERS[ch]
        lift = bounce[i % len(bounce)]
        for points in letter:
            strokes.append([(x + px - py * slant, baseline + py + lift) for px, py in points])
        x += advance + 10
    return strokes


def word_advance(word):
    return sum(LETTERS[ch][0] for ch in word) + 10 * (len(word) - 1)


# --- The title screen --------------------------------------------------------------------------
TITLE_SHADOW = (72, 36, 128)
BAND = (0, 150, 64)
BAND_LIGHT = TITLE_SECOND
BAND_DARK = (0, 96, 40)
STARS = [(12, 8), (31, 62), (150, 10), (168, 44), (6, 40), (120, 4), (92, 44), (172, 76),
         (58, 6), (140, 52), (20, 84), (160, 88)]
SPARKLES = [(139, 20), (12, 54), (160, 64)]
PROMPT = "リターンキーでスタート"


def draw_title(canvas):
    w, h = 180, 180
    for x, y in STARS:
        canvas.put(x, y, (96, 96, 140))
    # The boss looks up from the lower half, its wings spread; its body stands behind the band.
    s = 2.9
    ox, oy = (w - BOSS_W * s) / 2.0, 89.0
    grid = paint_boss_parts(w, h, s, ox, oy)
    canvas.paste(colour_boss(grid, s, ox, oy), 0, 0)

    # The name in two lines, yellow over green, each outlined in white on a violet shadow.
    lines = [
        ("Vor", TITLE_FIRST, 20, 47, [0, 2, -1]),
        ("limba", TITLE_SECOND, 0, 88, [0, -2, 1, -1, 1]),
    ]
    for word, colour, shift, baseline, bounce in lines:
        x0 = (w - word_advance(word)) // 2 + shift
        fill = stroke_mask(w, h, lettering(word, x0, baseline, 0.16, bounce), 4.2)
        outline = grow(fill, 2.0, w, h)
        shadow = {(x + 2, y + 3) for x, y in outline if x + 2 < w and y + 3 < h}
        for x, y in sorted(shadow - outline):
            canvas.put(x, y, TITLE_SHADOW)
        for x, y in sorted(outline - fill):
            canvas.put(x, y, WHITE)
        for x, y in sorted(fill):
            canvas.put(x, y, colour)
    for x, y in SPARKLES:
        for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (2, 0), (-2, 0), (0, 2), (0, -2)):
            canvas.put(x + dx, y + dy, WHITE if abs(dx) + abs(dy) < 2 else (150, 150, 200))

    # The band with the prompt: "press Return to start".
    top = 161
    canvas.fill_rect(0, top, w, h - top, BAND)
    canvas.fill_rect(0, top, w, 1, BAND_LIGHT)
    canvas.fill_rect(0, h - 1, w, 1, BAND_DARK)
    font = ImageFont.truetype(PROMPT_FONT, 12)
    text = Image.new("L", (w, 20))
    draw = ImageDraw.Draw(text)
    draw.fontmode = "1"  # one bit a pixel: no blended edges
    left, _, right, _ = draw.textbbox((0, 0), PROMPT, font=font)
    draw.text(((w - (right - left)) // 2 - left, 2), PROMPT, fill=255, font=font)
    for y in range(20):
        for x in range(w):
            if text.getpixel((x, y)) >= 128:
                canvas.put(x, top + 1 + y, WHITE)


# --- The ending backdrop -----------------------------------------------------------------------
# The beaten boss, dimmed so that white credits stay readable over it, riddled with holes.
ENDING_AREA = (39, 65, 106, 68)  # x, y, w, h: the boss stays inside it
ENDING_HOLES = [(58, 78, 3.2), (71, 70, 2.6), (96, 73, 3.0), (110, 70, 2.4), (84, 97, 2.7),
                (67, 104, 3.4), (101, 108, 3.1), (117, 98, 2.5), (79, 120, 2.8),
                (93, 124, 2.3), (59, 96, 2.2), (125, 84, 2.9), (49, 86, 2.6), (132, 104, 2.4),
                (86, 84, 2.0), (108, 90, 2.2)]
ENDING_BRIGHTNESS = 0.38


def draw_ending(canvas, x_off):
    ax, ay, aw, ah = ENDING_AREA
    s = 1.5
    ox = ax + (aw - BOSS_W * s) / 2.0
    oy = ay + (ah - BOSS_H * s) / 2.0
    grid = paint_boss_parts(180, 180, s, ox, oy, beaten=True)
    for y in range(180):
        for x in range(180):
            if grid[y][x] == "cap":
                grid[y][x] = "face"  # its cap is knocked pale
    boss = colour_boss(grid, s, ox, oy, glints=False)
    for y in range(180):
        for x in range(180):
            col = boss.px[y][x]
            if col == BLACK:
                continue
            if any((x - hx) ** 2 + (y - hy) ** 2 <= r * r for hx, hy, r in ENDING_HOLES):
                continue
            canvas.put(x_off + x, y, scale(col, ENDING_BRIGHTNESS))


def make_title():
    canvas = Canvas(360, 180)
    draw_title(canvas)
    draw_ending(canvas, 180)
    return canvas


# --- The icon ----------------------------------------------------------------------------------
# The boss, the game's own creature, on black: drawn afresh at each size from the same shapes as
# its sprite, so that every size is sharp (none is another scaled). At 16 pixels the shapes are
# smaller than a pixel, so that size is a pixel map of its own in the boss's colours.
ICON_SIZES = (16, 32, 48, 64, 128, 192, 256, 512)
ICON_16 = [
    "................",
    "......aCCa......",
    ".....aCACCa.....",
    "....aaaaaaaa....",
    ".rr.fFFFFFFf.rr.",
    "rWWrfFeFFeFfrWWr",
    "rWWWfFeFFeFfWWWr",
    "rlWWfkFKKFkfWWlr",
    ".rWWWffmmffWWWr.",
    ".rWBbbbbbbbbBWr.",
    "..rBVbbbbbbbBr..",
    "...BVobbbbbbB...",
    "....BbbbbbbB....",
    ".....tTTTTt.....",
    ".....g....g.....",
    "................",
]
ICON_16_COLOURS = {
    "W": "wing", "r": "wing_rim", "l": "wing_line", "g": "leg", "b": "body", "B": "body_rim",
    "V": "body_light", "o": "gloss", "T": "tip", "t": "tip_rim", "F": "face", "f": "face_rim",
    "k": "cheek", "C": "cap", "a": "cap_rim", "A": "cap_light", "e": "eye", "K": "beak",
    "m": "beak_rim",
}


def make_icon(size):
    """The icon at `size` x `size` pixels."""
    icon = Canvas(size, size)
    if size == 16:
        check_width("the 16-pixel icon", ICON_16, 16)
        legend = {ch: BOSS_COLOURS[part] for ch, part in ICON_16_COLOURS.items()}
        pixel_map(icon, 0, 0, ICON_16, legend)
        return icon
    # The boss as wide as the icon but for a small margin, in its middle.
    s = size * 0.94 / BOSS_W
    ox, oy = (size - BOSS_W * s) / 2.0, (size - BOSS_H * s) / 2.0
    icon.paste(colour_boss(paint_boss_parts(size, size, s, ox, oy), s, ox, oy), 0, 0)
    return icon


# --- Files -------------------------------------------------------------------------------------
def bmp8_bytes(canvas):
    """An uncompressed 8-bit BMP of the canvas; palette index 0 is black."""
    colours = sorted({c for row in canvas.px for c in row} - {BLACK})
    if len(colours) > 255:
        sys.exit(f"{len(colours) + 1} colours do not fit a 256-entry palette")
    palette = [BLACK] + colours
    index = {c: i for i, c in enumerate(palette)}
    stride = (canvas.w + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(canvas.h)):  # rows bottom-up
        row = bytes(index[c] for c in canvas.px[y])
        pixels += row + bytes(stride - canvas.w)
    offset = 14 + 40 + 256 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 8, 0, len(pixels), 2835, 2835,
                       256, 0)
    pal = bytearray()
    for r, g, b in palette + [BLACK] * (256 - len(palette)):
        pal += bytes((b, g, r, 0))
    return header + info + bytes(pal) + bytes(pixels)


def ico_bytes(icons):
    """A Windows icon file of `icons` (a picture for each size) at 16, 32, 48, 64, 128 and
    256 pixels.

    Each size up to 128 is a 32-bit bitmap with its AND mask, as every reader of icons knows
    them; 256 is a PNG, as Windows keeps its large icons.
    """
    entries = []
    for size in (16, 32, 48, 64, 128, 256):
        image = icons[size].convert("RGBA")
        if size == 256:
            import io
            out = io.BytesIO()
            image.save(out, format="PNG", optimize=False)
            data = out.getvalue()
        else:
            # The height counts the colour rows and the mask's rows, bottom-up.
            info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
            pixels = bytearray()
            for y in reversed(range(size)):
                for x in range(size):
                    r, g, b, a = image.getpixel((x, y))
                    pixels += bytes((b, g, r, a))
            mask_stride = ((size + 31) // 32) * 4
            data = info + bytes(pixels) + bytes(mask_stride * size)  # all opaque
        entries.append((size, data))
    header = struct.pack("<HHH", 0, 1, len(entries))
    directory = bytearray()
    body = bytearray()
    offset = 6 + 16 * len(entries)
    for size, data in entries:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data),
                                 offset + len(body))
        body += data
    return header + bytes(directory) + bytes(body)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    icons = {size: make_icon(size) for size in ICON_SIZES}
    pictures = {"atlas": make_atlas(), "title": make_title(), "icon": icons[32]}
    for name, canvas in pictures.items():
        write(os.path.join(HERE, name + ".bmp"), bmp8_bytes(canvas))
    images = {size: icon.to_image() for size, icon in icons.items()}
    for size, image in images.items():
        path = os.path.join(HERE, "icons", f"vorlimba-{size}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        image.save(path, optimize=False)
    write(os.path.join(HERE, "icons", "vorlimba.ico"), ico_bytes(images))


if __name__ == "__main__":
    main()
