#!/usr/bin/env python3
"""The pause menu in the real window.

    menu_test.py pictures VORLIMBA
        Escape on the title opens the menu with Back, at factor 1 and at factor 3: the picture
        at 3 is the one at 1 made three times as large, each pixel a sharp square; the pictures
        are left in the working directory as menu-x1.png and menu-x3.png. Return on Back closes
        it and starts no game.
    menu_test.py items VORLIMBA VORLIMBA_SIM
        A game recorded under --record: M shows "Sound off" for a second and a half and is
        kept; then in the paused game's menu Volume goes up twice (kept in the settings file as
        90, with its note), Size grows the window to x2 and back (kept), Full screen switches
        to full screen and back, Keys shows the help card and a key closes it back to the
        menu, Resume goes on; in the next pause Full screen goes to full screen and Quit ends
        the program from it with status 0. The simulator
        replays the recording: every frame the window showed is its frame, no key the menu took
        is in the recording, and the pauses cost the game no tick of its timer.

Needs Xvfb, xdotool and openbox. Every wait is bounded; pictures of what went wrong are left
in the working directory.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import SIZE, compare_shots, simulate, white_pixels  # noqa: E402
from game_window import WAIT_S, GameWindow, grab_area, wait_overlay  # noqa: E402
from pngfile import Picture  # noqa: E402
from xsession import (Failure, check, need_tools, on_private_server, read_settings,  # noqa: E402
                      run_modes, start_openbox, stop_process, wait_until)


def menu_picture(g, grabber, factor, name):
    """The window's picture with the menu over it (its overlay now shown), kept as NAME.png."""
    size = SIZE * factor
    shot = Picture(grab_area(grabber, g.window, size, size), name, size)
    shot.save(name + ".png")
    return shot


def pictures(xvfb, grabber, private, game):
    shots = {}
    for factor in (1, 3):
        g = GameWindow(xvfb, game, private, "menu-x%d" % factor, ["--scale", str(factor)],
                       grabber=grabber)
        try:
            g.wait_for_size(SIZE * factor, SIZE * factor)
            g.watch(WAIT_S, until=lambda i, p: any(p.raw))
            g.watch(0.3)
            title = g.shots[max(g.shots)]
            g.key("key", "Escape")
            wait_overlay(g, "paused")
            shots[factor] = menu_picture(g, grabber, factor, "menu-x%d" % factor)
            # Back is chosen as the menu opens: Return closes it, and no game starts.
            g.key("key", "Return")
            wait_overlay(g, "none")
            g.watch(1.0)
            check(g.shots[max(g.shots)].raw == title.raw,
                  "menu: the Return that chose Back started a game")
            status, _ = g.close_and_wait()
            check(status == 0, "menu: exit status %d:\n%s" % (status, g.output()))
        finally:
            g.stop()
    one, three = shots[1], shots[3]
    check(white_pixels(one, 0, SIZE) > 200, "menu: no menu over the title at factor 1")
    # Each pixel at factor 3 a sharp square of the one at factor 1, but where Size tells the
    # factor: a few pixels right of the middle, on one line.
    differ = set()
    for y in range(SIZE * 3):
        for x in range(SIZE * 3):
            if three.at(x, y) != one.at(x // 3, y // 3):
                differ.add((x // 3, y // 3))
    rows = sorted({y for _, y in differ})
    if not differ or rows[-1] - rows[0] > 13 or min(x for x, _ in differ) < SIZE // 2:
        raise Failure("menu: at factor 3 the menu is not the one at factor 1 made three times "
                      "as large but for the Size's value: %d pixels differ, at %s; see "
                      "menu-x1.png and menu-x3.png" % (len(differ), sorted(differ)[:5]))
    print("the menu over the title at factors 1 and 3, the same picture, sharp; Back's Return "
          "started no game")


def wait_setting(private, key, value, what):
    pattern = re.compile(r"^%s = %s$" % (key, value), re.M)
    try:
        wait_until("%s: %s = %s in the settings file" % (what, key, value), WAIT_S,
                   lambda: pattern.search(read_settings(private) or ""))
    except Failure:
        raise Failure("%s: the settings file holds %r" % (what, read_settings(private)))


def note_times(g, what):
    """When the note over the frame came and went, on the game's clock, by the frame log: the
    first note since the overlay was last `what`."""
    lines = [line.split() for line in g.log.read().decode().splitlines()
             if line.startswith("overlay ")]
    came = next(int(ms) for _, shown, ms in lines if shown == what + "+note")
    went = next(int(ms) for _, shown, ms in lines if shown == what and int(ms) > came)
    return came, went


def items(xvfb, grabber, private, game, sim):
    recording = os.path.join(private, "menu.keys")
    wm, _ = start_openbox(xvfb, private)
    g = GameWindow(xvfb, game, private, "menu", ["--scale", "1", "--record", recording],
                   grabber=grabber, extra_env={"SDL_AUDIODRIVER": "dummy"})
    try:
        g.start_play()
        # M: a note, and the choice kept.
        g.key("key", "m")
        wait_overlay(g, "none+note")
        wait_setting(private, "muted", "true", "M")
        wait_overlay(g, "none")
        came, went = note_times(g, "none")
        check(went - came >= 1500, "M: the note went after %d ms" % (went - came))
        g.key("key", "m")
        wait_setting(private, "muted", "false", "M again")
        g.watch(0.5)

        g.key("key", "p")
        wait_overlay(g, "paused")
        paused_at = g.log.last_shown()
        # Volume: two steps up, kept, with a note.
        g.key("key", "Down")
        g.key("key", "Right")
        g.key("key", "Right")
        wait_setting(private, "volume", "90", "Volume")
        wait_overlay(g, "paused+note")
        # Size: the window grows, and the factor is kept; and back.
        g.key("key", "Down")
        g.key("key", "Right")
        g.wait_for_size(2 * SIZE, 2 * SIZE)
        wait_setting(private, "scale", "2", "Size")
        g.key("key", "Left")
        g.wait_for_size(SIZE, SIZE)
        wait_setting(private, "scale", "1", "Size")
        # Full screen, and back to the window.
        g.key("key", "Down")
        g.key("key", "Return")
        g.wait_for_size(xvfb.width, xvfb.height)
        wait_setting(private, "fullscreen", "true", "Full screen")
        g.key("key", "Return")
        g.wait_for_size(SIZE, SIZE)
        wait_setting(private, "fullscreen", "false", "Full screen")
        # Keys: the help card, and any key back to the menu.
        g.key("key", "Down")
        g.key("key", "Return")
        wait_overlay(g, "help")
        g.key("key", "x")
        wait_overlay(g, "paused")
        check(g.log.last_shown() == paused_at, "menu: a frame was shown in the pause")
        # Up to Resume, and the game goes on.
        for _ in range(4):
            g.key("key", "Up")
        g.key("key", "Return")
        wait_overlay(g, "none")
        g.watch(1.0)
        check(any(i > paused_at for i in g.shots), "menu: no frame after the pause")

        # Quit, from full screen.
        g.key("key", "Escape")
        wait_overlay(g, "paused")
        for _ in range(3):
            g.key("key", "Down")
        g.key("key", "Right")
        g.wait_for_size(xvfb.width, xvfb.height)
        g.key("key", "Down")
        g.key("key", "Down")
        g.key("key", "Return")
        status = g.wait_end(WAIT_S)
        check(status == 0, "Quit: exit status %s:\n%s" % (status, g.output()))
    finally:
        g.stop()
        stop_process(wm)

    with open(recording) as f:
        lines = [line.split() for line in f if not line.startswith("#")]
    keys = [line for line in lines if len(line) == 3 and line[2] in ("down", "up")]
    check(all(line[1] == "Return" for line in keys) and len(keys) <= 2,
          "menu: the recording has keys the menu took: %s" % keys)
    check(lines[-1][1:] == ["close"], "Quit: the recording ends with %s, not a close"
          % lines[-1])
    # The frames shown with a note over them are the simulator's but for the note.
    shots = {i: p for i, p in g.shots.items() if i not in g.log.noted_iterations()}
    check(any(i > paused_at for i in shots), "menu: no frame without a note after the pause")
    frames, pictures = simulate(sim, recording, private, 10 ** 6, set(shots))
    compare_shots("menu", shots, pictures)
    before, after = frames[paused_at], frames[paused_at + 1]
    check(after["SecondTicks"] - before["SecondTicks"] <= 1,
          "menu: the game lost time to the pause (ticks %d -> %d)"
          % (before["SecondTicks"], after["SecondTicks"]))
    print("M's note and choice; Volume 90, Size x2 and full screen kept; Keys showed the help "
          "card; Quit ended the program with status 0 from full screen; %d frames equal the "
          "simulator's replay of the recording" % len(shots))


def watched(name, case, width=None, height=None):
    def run(*args):
        need_tools("Xvfb", "xdotool")
        size = {"width": width, "height": height} if width else {}
        on_private_server(name, case, grab=True, **size)(*args)
    return run


def main(argv):
    return run_modes(__doc__, {"pictures": (watched("menu-pictures", pictures, 1280, 1024), 1),
                               "items": (watched("menu-items", items), 2)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
