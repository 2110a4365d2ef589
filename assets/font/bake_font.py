#!/usr/bin/python3
"""Bakes the playfield font into src/pictures/font_glyphs.cpp.

The playfield prints in a proportional sans-serif face at 12 px, one bit per pixel: a pixel
either takes the text colour or is left alone. This script rasterises the glyphs the game can
print (printable ASCII and the full-width corner brackets) from IPA P Gothic with FreeType's
monochrome renderer (but for the backslash, which the font draws as a yen sign: it is the
solidus mirrored) and writes them out as C++ data, so the game needs no font file at run time
and prints the same pixels everywhere.

Metrics, all in whole pixels at 12 px:
  - advance: FreeType's hinted advance for the glyph (the font's advance width rounded to a
    whole pixel); a text's width is the sum of its glyphs' advances, with no kerning.
  - line height: the font's ascent plus its descent, each rounded outward by FreeType.
  - a glyph's bitmap is placed relative to the pen's top-left corner: the pen's top is the
    ascent line, so the baseline lies `ascent` pixels below the top of the line.

A text is drawn glyph after glyph, each glyph being FreeType's bitmap for it with its origin on
a whole pixel, placed by FreeType's own bitmap offsets. Pillow opens the font and gives the
metrics, but its text drawing is not used for the glyphs: it places a text by its unhinted
outline box, which puts some hinted bitmaps a pixel off (a V, an r). The glyph bitmaps come
from FreeType itself, through ctypes; the script checks their shapes against Pillow's own
one-bit rendering and their advances against Pillow's line widths, and writes a preview of
the credits (centred on the black 180 x 180 playfield, shown at 4x) to
docs/credits-font-preview.png.

Run it with Debian's Python and Pillow (python3-pil, which brings libfreetype6) and the font
from fonts-ipafont-gothic:
  /usr/bin/python3 assets/font/bake_font.py
The output depends only on the font file and FreeType, never on time or place.
"""

import argparse
import ctypes
import ctypes.util
import os
import sys

from PIL import Image, ImageDraw, ImageFont

DEFAULT_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
SIZE_PX = 12
PLAYFIELD = 180
PREVIEW_SCALE = 4
MAX_WIDTH = 16  # a glyph row is stored as one 16-bit word

# Printable ASCII, then the corner brackets of the title line.
CODEPOINTS = list(range(0x20, 0x7F)) + [0x300C, 0x300D]

# The ending's credits, as the game prints them.
CREDITS = [
    "",
    "「Vorlimba」",
    "",
    "==>> Staff <<==",
    "",
    "Produced by Tamrel",
    "",
    "SpecialThanks",
    "",
    "Orvindale",
    "and You",
    "",
    "END",
]

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class FreeType:
    """Just enough of FreeType's public API to load a face and render glyphs in one bit."""

    class _Generic(ctypes.Structure):
        _fields_ = [("data", ctypes.c_void_p), ("finalizer", ctypes.c_void_p)]

    class _BBox(ctypes.Structure):
        _fields_ = [(n, ctypes.c_long) for n in ("xMin", "yMin", "xMax", "yMax")]

    class _GlyphMetrics(ctypes.Structure):
        _fields_ = [(n, ctypes.c_long) for n in ("width", "height", "horiBearingX",
                                                 "horiBearingY", "horiAdvance", "vertBearingX",
                                                 "vertBearingY", "vertAdvance")]

    class _Bitmap(ctypes.Structure):
        _fields_ = [("rows", ctypes.c_uint), ("width", ctypes.c_uint), ("pitch", ctypes.c_int),
                    ("buffer", ctypes.POINTER(ctypes.c_ubyte)), ("num_grays", ctypes.c_ushort),
                    ("pixel_mode", ctypes.c_ubyte), ("palette_mode", ctypes.c_ubyte),
                    ("palette", ctypes.c_void_p)]

    class _GlyphSlot(ctypes.Structure):
        pass

    class _Face(ctypes.Structure):
        pass

    _GlyphSlot._fields_ = [("library", ctypes.c_void_p), ("face", ctypes.c_void_p),
                           ("next", ctypes.c_void_p), ("glyph_index", ctypes.c_uint),
                           ("generic", _Generic), ("metrics", _GlyphMetrics),
                           ("linearHoriAdvance", ctypes.c_long),
                           ("linearVertAdvance", ctypes.c_long),
                           ("advance_x", ctypes.c_long), ("advance_y", ctypes.c_long),
                           ("format", ctypes.c_int), ("bitmap", _Bitmap),
                           ("bitmap_left", ctypes.c_int), ("bitmap_top", ctypes.c_int)]
    _Face._fields_ = [("num_faces", ctypes.c_long), ("face_index", ctypes.c_long),
                      ("face_flags", ctypes.c_long), ("style_flags", ctypes.c_long),
                      ("num_glyphs", ctypes.c_long), ("family_name", ctypes.c_char_p),
                      ("style_name", ctypes.c_char_p), ("num_fixed_sizes", ctypes.c_int),
                      ("available_sizes", ctypes.c_void_p), ("num_charmaps", ctypes.c_int),
                      ("charmaps", ctypes.c_void_p), ("generic", _Generic), ("bbox", _BBox),
                      ("units_per_EM", ctypes.c_ushort), ("ascender", ctypes.c_short),
                      ("descender", ctypes.c_short), ("height", ctypes.c_short),
                      ("max_advance_width", ctypes.c_short),
                      ("max_advance_height", ctypes.c_short),
                      ("underline_position", ctypes.c_short),
                      ("underline_thickness", ctypes.c_short),
                      ("glyph", ctypes.POINTER(_GlyphSlot))]

    LOAD_RENDER = 1 << 2
    LOAD_TARGET_MONO = 2 << 16  # FT_LOAD_TARGET_(FT_RENDER_MODE_MONO)
    PIXEL_MODE_MONO = 1

    def __init__(self, path, size_px):
        self.lib = ctypes.CDLL(ctypes.util.find_library("freetype") or "libfreetype.so.6")
        self.lib.FT_Load_Char.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int32]
        self.library = ctypes.c_void_p()
        self.face = ctypes.POINTER(self._Face)()
        if self.lib.FT_Init_FreeType(ctypes.byref(self.library)):
            sys.exit("FreeType did not start")
        if self.lib.FT_New_Face(self.library, os.fsencode(path), 0, ctypes.byref(self.face)):
            sys.exit(f"FreeType cannot open {path}")
        if self.lib.FT_Set_Pixel_Sizes(self.face, 0, size_px):
            sys.exit(f"FreeType cannot size {path} to {size_px} px")

    def glyph(self, codepoint):
        """(advance, left, top, rows of '#' and '.'), top measured up from the baseline."""
        if self.lib.FT_Load_Char(self.face, codepoint, self.LOAD_RENDER | self.LOAD_TARGET_MONO):
            sys.exit(f"U+{codepoint:04X}: FreeType cannot render it")
        slot = self.face.contents.glyph.contents
        bitmap = slot.bitmap
        if bitmap.rows and bitmap.pixel_mode != self.PIXEL_MODE_MONO:
            sys.exit(f"U+{codepoint:04X}: FreeType did not render it in one bit")
        if slot.advance_x % 64:
            sys.exit(f"U+{codepoint:04X}: advance {slot.advance_x / 64} is not whole")
        rows = []
        for r in range(bitmap.rows):
            line = bitmap.buffer[r * bitmap.pitch:(r + 1) * bitmap.pitch]
            rows.append("".join("#" if line[c // 8] & (0x80 >> (c % 8)) else "."
                                for c in range(bitmap.width)))
        return slot.advance_x // 64, slot.bitmap_left, slot.bitmap_top, rows


def ink_box(rows):
    """The ink's (left, top, right, bottom) within `rows`, or None for a blank glyph."""
    ink = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"]
    if not ink:
        return None
    xs, ys = [x for x, _ in ink], [y for _, y in ink]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def pillow_rows(font, ch):
    """Pillow's one-bit rendering of `ch` alone, as rows of '#' and '.'."""
    image = Image.new("1", (4 * SIZE_PX, 4 * SIZE_PX), 0)
    draw = ImageDraw.Draw(image)
    draw.fontmode = "1"
    draw.text((SIZE_PX, SIZE_PX), ch, font=font, fill=1)
    return ["".join("#" if image.getpixel((x, y)) else "." for x in range(image.width))
            for y in range(image.height)]


def bake_glyph(freetype, font, codepoint, ascent):
    ch = chr(codepoint)
    advance, left, top, rows = freetype.glyph(codepoint)
    if advance <= 0 or advance != font.getlength(ch, mode="1"):
        sys.exit(f"U+{codepoint:04X}: FreeType's advance {advance} is not Pillow's "
                 f"{font.getlength(ch, mode='1')}")
    box = ink_box(rows)
    theirs = pillow_rows(font, ch)
    other = ink_box(theirs)
    if (box is None) != (other is None):
        sys.exit(f"U+{codepoint:04X}: FreeType and Pillow disagree on whether it has ink")
    if box is None:
        return {"cp": codepoint, "advance": advance, "x": 0, "y": 0, "w": 0, "h": 0, "rows": []}
    x0, y0, x1, y1 = box
    ink = [row[x0:x1] for row in rows[y0:y1]]
    ox0, oy0, ox1, oy1 = other
    if ink != [row[ox0:ox1] for row in theirs[oy0:oy1]]:
        sys.exit(f"U+{codepoint:04X}: FreeType's bitmap is not the shape Pillow draws")
    w, h = x1 - x0, y1 - y0
    if w > MAX_WIDTH:
        sys.exit(f"U+{codepoint:04X}: {w} px wide, more than a row word holds")
    bits = [int(row.replace("#", "1").replace(".", "0").ljust(MAX_WIDTH, "0"), 2) for row in ink]
    return {"cp": codepoint, "advance": advance, "x": left + x0, "y": ascent - top + y0, "w": w,
            "h": h, "rows": bits}


def mirrored(glyph, codepoint):
    """`glyph` turned left for right, as the glyph of `codepoint`: the same advance and box.

    The font, as Japanese fonts of its lineage do, draws U+005C as a yen sign; the game prints
    Windows paths with it, so the backslash is the solidus mirrored."""
    w = glyph["w"]
    rows = [int(format(bits, "016b")[:w][::-1].ljust(MAX_WIDTH, "0"), 2) for bits in glyph["rows"]]
    right = glyph["advance"] - glyph["x"] - w
    return dict(glyph, cp=codepoint, x=right, rows=rows)


def text_width(glyphs, text):
    space = glyphs[0x20]["advance"]
    return sum(glyphs[ord(c)]["advance"] if ord(c) in glyphs else space for c in text)


def draw_baked(image, glyphs, x, y, text):
    """Draws `text` from the baked data, the way the game's DrawText does."""
    pen = x
    for c in text:
        g = glyphs[ord(c)]
        for r, bits in enumerate(g["rows"]):
            for col in range(g["w"]):
                if bits & (1 << (MAX_WIDTH - 1 - col)):
                    px, py = pen + g["x"] + col, y + g["y"] + r
                    if 0 <= px < image.width and 0 <= py < image.height:
                        image.putpixel((px, py), 1)
        pen += g["advance"]


def check_widths(font, glyphs):
    """The baked advances must add up to Pillow's width of whole lines: the face has no
    kerning, and a text's width is the sum of its glyphs' advances."""
    samples = [t for t in CREDITS if t] + [
        "".join(chr(c) for c in range(0x20, 0x7F)),
        "".join(chr(c) for c in reversed(CODEPOINTS)),
    ]
    for text in samples:
        if font.getlength(text, mode="1") != text_width(glyphs, text):
            sys.exit(f"baked advances differ from Pillow's width of {text!r}")


def write_preview(glyphs, line_height, path):
    image = Image.new("1", (PLAYFIELD, PLAYFIELD), 0)
    y = 0
    for text in CREDITS:
        # Centred across the playfield, the x position rounded down to a whole pixel.
        x = (PLAYFIELD - text_width(glyphs, text)) // 2
        draw_baked(image, glyphs, x, y, text)
        y += line_height
    big = image.convert("RGB").resize((PLAYFIELD * PREVIEW_SCALE,) * 2, Image.NEAREST)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    big.save(path, optimize=True)


def glyph_comment(g):
    cp = g["cp"]
    if cp == 0x20:
        return "space"
    if cp < 0x80:
        return repr(chr(cp)).replace("\\\\", "backslash")
    return f"U+{cp:04X} {chr(cp)}"


def write_cpp(glyphs, ascent, descent, path):
    out = []
    out.append("// The playfield font's glyphs, baked by assets/font/bake_font.py; do not edit.")
    out.append("//")
    out.append("// Rasterised at 12 px, one bit per pixel, from IPA P Gothic (fonts-ipafont-gothic).")
    out.append("// This data is derived from that font and is distributed under the IPA Font")
    out.append("// License Agreement v1.0: see assets/font/LICENSE. Running the bake script on the")
    out.append("// original font file regenerates it.")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace vorlimba::font_data {")
    out.append("")
    out.append(f"// Ascent {ascent} px (the baseline's depth below the top of a line) plus descent "
               f"{descent} px.")
    out.append(f"extern const int kLineHeight = {ascent + descent};")
    out.append(f"extern const int kGlyphCount = {len(glyphs)};")
    out.append("")
    out.append("// One glyph per row, by ascending codepoint: codepoint, advance, the bitmap's left")
    out.append("// and top relative to the pen's top-left corner, its width and height, and the")
    out.append("// index of its first row in kGlyphRows.")
    out.append("extern const int32_t kGlyphTable[][7] = {")
    row_index = 0
    entries = []
    for g in glyphs:
        entries.append((f"    {{0x{g['cp']:04X}, {g['advance']}, {g['x']}, {g['y']}, {g['w']}, "
                        f"{g['h']}, {row_index}}},", glyph_comment(g)))
        row_index += len(g["rows"])
    column = max(len(code) for code, _ in entries) + 2  # trailing comments line up
    for code, comment in entries:
        out.append(f"{code.ljust(column)}// {comment}")
    out.append("};")
    out.append("")
    out.append("// The glyphs' rows from the top, one 16-bit word each; the most significant bit is")
    out.append("// the bitmap's leftmost pixel.")
    out.append("extern const uint16_t kGlyphRows[] = {")
    for g in glyphs:
        if not g["rows"]:
            continue
        out.append(f"    // {glyph_comment(g)}")
        for bits in g["rows"]:
            out.append(f"    0b{bits:016b},")
    out.append("};")
    out.append("")
    out.append("}  // namespace vorlimba::font_data")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=DEFAULT_FONT, help="the font file (IPA P Gothic)")
    parser.add_argument("--output", default=os.path.join(REPO, "src", "pictures",
                                                         "font_glyphs.cpp"))
    parser.add_argument("--preview", default=os.path.join(REPO, "docs",
                                                          "credits-font-preview.png"))
    args = parser.parse_args()

    # The basic layout adds glyph advances without shaping or kerning, as the game does.
    font = ImageFont.truetype(args.font, SIZE_PX, layout_engine=ImageFont.Layout.BASIC)
    freetype = FreeType(args.font, SIZE_PX)
    ascent, descent = font.getmetrics()
    baked = [bake_glyph(freetype, font, cp, ascent) for cp in CODEPOINTS]
    glyphs = {g["cp"]: g for g in baked}
    for g in baked:
        if g["h"] and (g["y"] < 0 or g["y"] + g["h"] > ascent + descent):
            print(f"note: U+{g['cp']:04X} reaches outside its line", file=sys.stderr)
    check_widths(font, glyphs)
    backslash = glyphs[0x5C] = mirrored(glyphs[0x2F], 0x5C)
    baked = [backslash if g["cp"] == 0x5C else g for g in baked]
    write_cpp(baked, ascent, descent, args.output)
    write_preview(glyphs, ascent + descent, args.preview)
    print(f"{len(baked)} glyphs, line height {ascent + descent}, "
          f"width of {CREDITS[1]!r}: {text_width(glyphs, CREDITS[1])}")


if __name__ == "__main__":
    main()
