#!/usr/bin/env python3
"""The window on a display of another pixel format than 24-bit RGB.

    depth_test.py sixteen-bit VORLIMBA
        On a display of 16 bits a pixel the title shows; F1 puts the help card over it (the
        title darkened, the card's white text over it) on the screen, not only in the frame
        log, and any other key takes the card away again, back to the title as it was.

Needs Xvfb and xdotool. Every wait is bounded; a picture of what went wrong is left in the
working directory.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from Xlib import X  # noqa: E402

from game_window import WAIT_S, GameWindow  # noqa: E402
from pngfile import Picture  # noqa: E402
from xsession import (check, connect, need_tools, on_private_server, run_modes,  # noqa: E402
                      wait_until)

SIZE = 180
WHITE = (255, 255, 255)


def grab16(dpy, window):
    """The window's top-left 180 x 180 pixels as a Picture, from 16-bit pixels (5 bits red, 6
    green, 5 blue), each channel widened to 8 bits as the display shows it."""
    image = dpy.create_resource_object("window", window).get_image(
        0, 0, SIZE, SIZE, X.ZPixmap, 0xFFFFFFFF)
    check(image.depth == 16, "the window's pixels are %d bits deep, not 16" % image.depth)
    data = image.data
    per_line = len(data) // SIZE
    rgb = bytearray(SIZE * SIZE * 3)
    for y in range(SIZE):
        for x in range(SIZE):
            v = data[y * per_line + 2 * x] | data[y * per_line + 2 * x + 1] << 8
            r, g, b = v >> 11, (v >> 5) & 63, v & 31
            i = (y * SIZE + x) * 3
            rgb[i:i + 3] = bytes(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
    return Picture(bytes(rgb), "the window", SIZE, SIZE)


def sixteen_bit(xvfb, private, game):
    g = GameWindow(xvfb, game, private, "sixteen-bit", ["--scale", "1"])
    dpy = connect(xvfb.display, "to read the window")
    try:
        last = [None]

        def steady_title():
            p = grab16(dpy, g.window)
            steady = any(p.raw) and last[0] is not None and p.raw == last[0].raw
            last[0] = p
            return p if steady else None
        title = wait_until("the title on the screen", WAIT_S, steady_title)

        g.key("key", "F1")
        wait_until("the help card in the frame log", WAIT_S,
                   lambda: g.log.overlays()[-1:] == ["help"])

        def card_shown():
            p = grab16(dpy, g.window)
            white = sum(1 for y in range(SIZE) for x in range(SIZE)
                        if p.at(x, y) == WHITE and title.at(x, y) != WHITE)
            return p if white > 200 else None
        try:
            card = wait_until("the help card on the screen", WAIT_S, card_shown)
        except Exception:
            grab16(dpy, g.window).save("sixteen-bit-no-card.png")
            raise
        # The title shows through the card, darkened.
        darker = sum(1 for y in range(SIZE) for x in range(SIZE)
                     if card.at(x, y) != WHITE and sum(card.at(x, y)) < sum(title.at(x, y)))
        check(darker > SIZE * SIZE // 4, "the card darkened only %d pixels" % darker)

        g.key("key", "x")
        wait_until("the help card gone from the frame log", WAIT_S,
                   lambda: g.log.overlays()[-1:] == ["none"])
        wait_until("the title back as it was", WAIT_S,
                   lambda: grab16(dpy, g.window).raw == title.raw)
        g.close()
    finally:
        dpy.close()
        g.stop()
    print("on a 16-bit display the help card shows over the title and goes again")


def main(argv):
    need_tools("Xvfb", "xdotool")
    return run_modes(__doc__, {"sixteen-bit": (on_private_server("sixteen-bit", sixteen_bit,
                                                                  depth=16), 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
