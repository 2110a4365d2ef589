#!/usr/bin/python3
"""Writes a contact sheet of the game's pictures: every sprite of the atlas enlarged six times
with its name, then the whole atlas, the title screen, the ending backdrop and the window icon.

  /usr/bin/python3 assets/make_contact_sheet.py [output.png]   (default docs/contact-sheet.png)

It reads the BMP files in assets/ (run make_pictures.py first after changing the art) and the
entry table from make_pictures.py. Sprites are shown on black inside a grey frame, so the
extent of every rectangle is visible.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no cache beside the scripts
import make_pictures  # noqa: E402  (the entry table)

LABEL_FONT = make_pictures.PROMPT_FONT
BACKGROUND = (40, 40, 48)
FRAME = (110, 110, 124)
TEXT = (230, 230, 230)
MARGIN = 16
MAX_WIDTH = 1320


def load(name):
    return Image.open(os.path.join(HERE, name + ".bmp")).convert("RGB")


def tiles():
    """(label, image, factor) for everything on the sheet, in order."""
    pictures = {"atlas": load("atlas"), "title": load("title")}
    out = []
    for name, picture, x, y, w, h in make_pictures.ENTRIES:
        if picture == "atlas":
            out.append((f"{name}  {x},{y} {w}x{h}", pictures[picture].crop((x, y, x + w, y + h)), 6))
    out.append(("atlas (whole, 164x63)", pictures["atlas"], 4))
    for name, picture, x, y, w, h in make_pictures.ENTRIES:
        if picture == "title":
            out.append((f"{name}  {x},{y} {w}x{h}", pictures[picture].crop((x, y, x + w, y + h)), 3))
    out.append(("window icon 32x32", load("icon"), 8))
    return out


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "docs",
                                                                "contact-sheet.png")
    font = ImageFont.truetype(LABEL_FONT, 14)
    label_h = 20
    # Flow layout: left to right, wrapping at MAX_WIDTH.
    placed = []
    x = y = MARGIN
    row_h = 0
    for label, image, factor in tiles():
        big = image.resize((image.width * factor, image.height * factor), Image.NEAREST)
        label_w = int(font.getlength(label))
        cell_w = max(big.width + 2, label_w)
        if x > MARGIN and x + cell_w > MAX_WIDTH - MARGIN:
            x = MARGIN
            y += row_h + MARGIN
            row_h = 0
        placed.append((x, y, label, big))
        x += cell_w + MARGIN
        row_h = max(row_h, label_h + big.height + 2)
    width = MAX_WIDTH
    height = y + row_h + MARGIN
    sheet = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    for x, y, label, big in placed:
        draw.text((x, y), label, fill=TEXT, font=font)
        draw.rectangle((x, y + label_h, x + big.width + 1, y + label_h + big.height + 1),
                       outline=FRAME)
        sheet.paste(big, (x + 1, y + label_h + 1))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    sheet.save(output)


if __name__ == "__main__":
    main()
