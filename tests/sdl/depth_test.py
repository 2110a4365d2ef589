#!/usr/bin/env python3
"""The window on a display of another pixel format than 24-bit RGB.

    depth_test.py sixteen-bit VORLIMBA
        On a display of 16 bits a pixel the title shows; F1 puts the help card over it (the
        title darkened, the card's white text over it) on the screen, not only in the frame
        log, and any other key takes the card away again, back to the title as it was.

Needs Xvfb and xdotool. Every wait is bounded; pictures of what went wrong are left in the
working directory.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from Xlib import X  # noqa: E402

from pngfile import Picture  # noqa: E402
from xsession import (ServerHold, Xvfb, base_env, check, connect, find_window,  # noqa: E402
                      need_tools, run_modes, send_close_request, stop_process, wait_until)

SIZE = 180
WAIT_S = 30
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


def overlay_lines(log_path):
    with open(log_path) as f:
        return [line.split()[1] for line in f if line.startswith("overlay ")]


def sixteen_bit(game):
    need_tools("Xvfb", "xdotool")
    with tempfile.TemporaryDirectory(prefix="vorlimba-depth-") as private:
        xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb-sixteen-bit.log"), depth=16)
        proc = None
        try:
            with ServerHold(xvfb.display):
                env = base_env(private)
                env["DISPLAY"] = xvfb.display
                log = os.path.join(private, "frames")
                env["VORLIMBA_FRAME_LOG"] = log
                out = open(os.path.join(private, "out"), "wb")
                proc = subprocess.Popen([game, "--scale", "1"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=out)

                def alive():
                    check(proc.poll() is None, "the game ended with status %s" % proc.returncode)
                window = find_window(env, "sixteen-bit", alive)
                subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=env,
                               check=True, timeout=WAIT_S)
                dpy = connect(xvfb.display, "to read the window")
                try:
                    last = [None]

                    def steady_title():
                        p = grab16(dpy, window)
                        steady = any(p.raw) and last[0] is not None and p.raw == last[0].raw
                        last[0] = p
                        return p if steady else None
                    title = wait_until("the title on the screen", WAIT_S, steady_title)

                    def key(name):
                        subprocess.run(["xdotool", "key", "--window", str(window), name],
                                       env=env, check=True, timeout=WAIT_S)
                    key("F1")
                    wait_until("the help card in the frame log", WAIT_S,
                               lambda: overlay_lines(log)[-1:] == ["help"])

                    def card_shown():
                        p = grab16(dpy, window)
                        white = sum(1 for y in range(SIZE) for x in range(SIZE)
                                    if p.at(x, y) == WHITE and title.at(x, y) != WHITE)
                        return p if white > 200 else None
                    try:
                        card = wait_until("the help card on the screen", WAIT_S, card_shown)
                    except Exception:
                        grab16(dpy, window).save("sixteen-bit-no-card.png")
                        raise
                    # The title shows through the card, darkened.
                    darker = sum(1 for y in range(SIZE) for x in range(SIZE)
                                 if card.at(x, y) != WHITE and sum(card.at(x, y)) <
                                 sum(title.at(x, y)))
                    check(darker > SIZE * SIZE // 4, "the card darkened only %d pixels" % darker)
                    key("x")
                    wait_until("the help card gone from the frame log", WAIT_S,
                               lambda: overlay_lines(log)[-1:] == ["none"])
                    wait_until("the title back as it was", WAIT_S,
                               lambda: grab16(dpy, window).raw == title.raw)
                finally:
                    dpy.close()
                send_close_request(xvfb.display, window)
                status = proc.wait(timeout=WAIT_S)
                check(status == 0, "the game ended with status %d" % status)
        finally:
            if proc is not None:
                stop_process(proc)
            xvfb.stop()
    print("on a 16-bit display the help card shows over the title and goes again")


def main(argv):
    return run_modes(__doc__, {"sixteen-bit": (sixteen_bit, 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
