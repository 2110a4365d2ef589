#!/usr/bin/env python3
"""The real game, played as a player would: its window on a private X server (Xvfb), real key
events sent through that server, and screenshots of the window.

    play_test.py window-and-scenes VORLIMBA VORLIMBA_SIM
        the window (caption, 180 x 180 client area, icon); the title screen; Return held starts
        a game; the stage-1 card; play with the energy gauge within about two seconds. The title
        and the card must equal, pixel for pixel, what vorlimba-sim draws for the same scenes.
    play_test.py cannon VORLIMBA
        Left and Right move the cannon, Space fires a shot from it.
    play_test.py close VORLIMBA
        the close button ends the game at once with exit status 0: on the title screen, on the
        stage card and in play.
    play_test.py game-over VORLIMBA VORLIMBA_SIM
        a game lost (the cannon is steered under the invaders' shots until the gauge runs out):
        from the moment the game-over card shows until the title returns, the window shows
        nothing but that card, pixel for pixel as vorlimba-sim draws it.
    play_test.py key-within-a-frame VORLIMBA
        a key reaches the screen within a frame: Left or Right pressed at random moments in play
        moves the cannon's pixels within one frame (50 ms), not after the next frame's sleep.

Needs Xvfb, xdotool, xprop, ImageMagick's import and the XTEST extension (libXtst). Every wait
is bounded. Screenshots of what went wrong are left as PNG files in the working directory.
"""

import os
import random
import subprocess
import sys
import time

# The X session, the game in its window and its pictures: the window tests' shared helpers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import (CANNON_ROWS, SIZE, STEP, ShotSeeker, cannon_columns,  # noqa: E402
                           cannon_left, gauge_shown, read_png, same_picture, shot_above,
                           simulated_scenes)
from game_window import WAIT_S, GameWindow  # noqa: E402
from pngfile import Picture  # noqa: E402
from xsession import (Failure, XClient, check, need_tools, on_private_server,  # noqa: E402
                      run_modes)

FRAME_S = 0.05
# Bounds that tell a hang from a slow machine, not speed targets, generous for a small machine
# busy with a build: the game ends at the next event pump (tens of milliseconds; the figure is
# printed), and the stage card stands one to two seconds by the timer. A wait ends as soon as
# what it waits for is there.
CLOSE_WITHIN_S = 10.0
PLAY_WITHIN_S = 30.0


def simulated_game_over(sim, workdir):
    """The game-over card as the simulator draws it: a game started and left alone, its
    cannon standing until the gauge runs out (about two minutes of virtual time)."""
    script = os.path.join(workdir, "lost.keys")
    with open(script, "w") as f:
        f.write("1 Return down\n2 Return up\n")
    trace = os.path.join(workdir, "lost.jsonl")
    result = subprocess.run([sim, "--script", script, "--iterations", "4000", "--trace", trace],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "vorlimba-sim failed (%d): %s"
          % (result.returncode, result.stderr))
    over = None
    with open(trace) as f:
        for i, line in enumerate(f):
            if '"GameOverOn":-1' in line:
                over = i
                break
    check(over is not None, "the simulator's lost game never reached the game-over card")
    result = subprocess.run([sim, "--script", script, "--iterations", str(over + 1), "--png",
                             workdir, "--png-at", str(over)],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "vorlimba-sim failed (%d): %s"
          % (result.returncode, result.stderr))
    return read_png(os.path.join(workdir, "frame-%06d.png" % over))


# --- The cases ------------------------------------------------------------------------------

def window_and_scenes(xvfb, private, game, sim):
    title, card = simulated_scenes(sim, private)
    check(title.raw != card.raw and any(title.raw), "the simulator's title picture is empty")
    s = GameWindow(xvfb, game, private, "scenes")
    try:
        props = s.tool("xprop", "-id", str(s.window), "_NET_WM_NAME", "WM_NAME",
                       "_NET_WM_ICON").decode(errors="replace")
        check('_NET_WM_NAME(UTF8_STRING) = "Vorlimba"' in props,
              'the caption is not "Vorlimba":\n%s' % props[:500])
        check("_NET_WM_ICON(CARDINAL) =" in props and "Icon (" in props,
              "the window has no icon (_NET_WM_ICON):\n%s" % props[:500])
        geometry = s.tool("xdotool", "getwindowgeometry", str(s.window)).decode()
        check("Geometry: %dx%d" % (SIZE, SIZE) in geometry,
              "the client area is not %dx%d:\n%s" % (SIZE, SIZE, geometry))

        # The window's first frame is black; the title follows at the first pump.
        shown = [None]

        def is_title(picture):
            shown[0] = picture
            return picture.raw == title.raw
        try:
            s.wait_for("title screen", WAIT_S, is_title)
        except Failure:
            same_picture("scenes", shown[0], title, "title screen")
            raise

        first = s.start_game(title)
        started = time.monotonic()
        # The card stands for one to two seconds, then play begins with the gauge shown.
        pictures = [first]
        while not gauge_shown(pictures[-1]):
            check(time.monotonic() - started < PLAY_WITHIN_S,
                  "scenes: no play with the energy gauge within %.0f s of the game's start"
                  % PLAY_WITHIN_S)
            pictures.append(s.screenshot())
            time.sleep(0.02)
        cards = [p for p in pictures if p.raw == card.raw]
        if not cards:
            same_picture("scenes", pictures[0], card, "stage-1 card")
        play = pictures[-1]
        check(cannon_columns(play) == list(range(90, 99)),
              "scenes: the cannon is not at x 90..98 as a stage begins (green in columns %s)"
              % cannon_columns(play))
        print("window 180x180 with caption and icon; title and stage-1 card equal the "
              "simulator's; play with the gauge %.2f s after the start (%d card screenshots)"
              % (time.monotonic() - started, len(cards)))
    finally:
        s.stop()


def cannon(xvfb, private, game):
    s = GameWindow(xvfb, game, private, "cannon")
    try:
        title = s.wait_for("title screen", WAIT_S, lambda p: any(p.raw))
        s.start_game(title)
        play = s.wait_for("play", PLAY_WITHIN_S, gauge_shown)

        def left_edge(picture):
            columns = cannon_columns(picture)
            check(len(columns) == 9 and columns == list(range(columns[0], columns[0] + 9)),
                  "cannon: no 9-pixel-wide cannon in rows 170..175 (green in %s)" % columns)
            return columns[0]

        # Each key held until the cannon moves, and a few frames more; it moves 5 pixels per
        # frame the key is held.
        start = left_edge(play)
        positions = {}
        for key, sign in (("Right", 1), ("Left", -1)):
            before = left_edge(s.screenshot())
            s.key("keydown", key)
            try:
                s.wait_for("the cannon moved by " + key, WAIT_S,
                           lambda p, before=before: left_edge(p) != before)
                s.wait_for_frames(4)  # a few frames more, held
            finally:
                s.key("keyup", key)
            s.wait_for_frames(2)  # the release has reached the game, and its last frame shown
            after = left_edge(s.screenshot())
            check((after - before) * sign >= 5 and (after - before) % 5 == 0,
                  "cannon: holding %s moved the cannon from x %d to x %d" % (key, before, after))
            positions[key] = (before, after)

        # Space held fires from 5 pixels right of the cannon's left edge; the shot is first
        # seen at row 163 and rises 7 pixels a frame, so it stands at a row 163 - 7k.
        column = left_edge(s.screenshot()) + 5
        check(not [y for y in shot_above(s.screenshot(), column) if (163 - y) % 7 == 0],
              "cannon: a shot stands above the cannon before Space is pressed")
        s.key("keydown", "space")
        try:
            shot = s.wait_for("shot above the cannon", WAIT_S, lambda p: [
                y for y in shot_above(p, column) if (163 - y) % 7 == 0])
        finally:
            s.key("keyup", "space")
        print("cannon starts at x %d; Right moved it %d -> %d, Left %d -> %d; Space fired a shot "
              "seen at column %d, rows %s" % (start, *positions["Right"], *positions["Left"],
                                             column, shot_above(shot, column)))
    finally:
        s.stop()


def close(xvfb, private, game):
    def on_title(s):
        s.wait_for("title screen", WAIT_S, lambda p: any(p.raw))

    def on_card(s):
        title = s.wait_for("title screen", WAIT_S, lambda p: any(p.raw))
        picture = s.start_game(title)
        check(not gauge_shown(picture), "close: the game went into play before the card")

    def in_play(s):
        title = s.wait_for("title screen", WAIT_S, lambda p: any(p.raw))
        s.start_game(title)
        s.wait_for("play", PLAY_WITHIN_S, gauge_shown)

    for scene, reach in (("title", on_title), ("card", on_card), ("play", in_play)):
        s = GameWindow(xvfb, game, private, "close-" + scene)
        try:
            reach(s)
            status, took = s.close_and_wait()
            check(status == 0, "close in the %s: exit status %d; the game said:\n%s"
                  % (scene, status, s.output()))
            check(took <= CLOSE_WITHIN_S, "close in the %s: the game took %.0f ms to end"
                  % (scene, took * 1000))
            print("close in the %s: exit status 0 after %.0f ms" % (scene, took * 1000))
        finally:
            s.stop()


def game_over(xvfb, private, game, sim):
    title, card = simulated_scenes(sim, private)
    over = simulated_game_over(sim, private)
    s = GameWindow(xvfb, game, private, "game-over")
    try:
        with XClient(xvfb.display) as x:
            def grab():
                raw = x.pixels(s.window, 0, 0, SIZE, SIZE)
                if raw is None:
                    s.alive()
                    raise Failure("game-over: the window could not be read")
                return Picture(raw, "the window")

            s.start_game(title)
            s.wait_for("play", PLAY_WITHIN_S, gauge_shown)
            # Play until the game-over card shows. A game-over pass must not be shown before
            # its sleep: the card is drawn after it, over a frame that shows the stage card.
            seeker, started = ShotSeeker(x), time.monotonic()
            while True:
                picture = grab()
                if picture.raw == over.raw:
                    break
                for other, what in ((card, "stage-1 card"), (title, "title screen")):
                    if picture.raw == other.raw:
                        picture.save("game-over-seen.png")
                        raise Failure("game-over: the window showed the %s before the game-over "
                                      "card; see game-over-seen.png" % what)
                check(time.monotonic() - started < 300,
                      "game-over: the gauge did not run out within 300 s of play")
                seeker.steer(picture)
                time.sleep(0.002)
            lost = time.monotonic()
            for key in list(x.held):
                x.key(key, False)
            # The card stands for one to two seconds by the timer, then the title returns.
            seen = 0
            while True:
                picture = grab()
                if picture.raw == title.raw:
                    break
                same_picture("game-over", picture, over, "game-over card (%d screenshots into "
                             "it, %.0f ms)" % (seen, 1000 * (time.monotonic() - lost)))
                seen += 1
                check(time.monotonic() - lost < WAIT_S,
                      "game-over: the title did not return within %d s of the game-over card"
                      % WAIT_S)
                time.sleep(0.002)
            shown = time.monotonic() - lost
            check(shown > 0.5, "game-over: the game-over card stood only %.0f ms" % (shown * 1000))
            print("game over after %.1f s of play; the game-over card, equal to the simulator's, "
                  "was all the window showed for %.2f s (%d screenshots), then the title"
                  % (lost - started, shown, seen))
    finally:
        s.stop()


def key_within_a_frame(xvfb, private, game):
    s = GameWindow(xvfb, game, private, "key")
    try:
        with XClient(xvfb.display) as x:
            def cannon_rows():
                raw = x.pixels(s.window, 0, CANNON_ROWS[0], SIZE, len(CANNON_ROWS))
                if raw is None:
                    s.alive()
                    raise Failure("key: the window could not be read")
                return raw

            title = s.wait_for("title screen", WAIT_S, lambda p: any(p.raw))
            s.start_game(title)
            s.wait_for("play", PLAY_WITHIN_S, gauge_shown)
            rng = random.Random(15)
            delays = []
            for _ in range(15):
                # A random moment of the frame, with the cannon standing.
                time.sleep(0.1 + rng.random() * FRAME_S)
                before = cannon_left(cannon_rows())
                check(before is not None, "key: no cannon in rows 170..175")
                key, sign = ("Right", 1) if before < 90 else ("Left", -1)
                pressed = time.monotonic()
                x.key(key, True)
                try:
                    while True:
                        now = cannon_left(cannon_rows())
                        seen = time.monotonic()
                        if now is not None and now != before:
                            break
                        check(seen - pressed < 1, "key: %s held for 1 s did not move the cannon"
                              % key)
                finally:
                    x.key(key, False)
                check(now - before == sign * STEP, "key: %s moved the cannon from x %d to x %d "
                      "in one frame" % (key, before, now))
                delays.append(1000 * (seen - pressed))
                s.wait_for_frames(2)  # the key's release has reached the game
            delays.sort()
            median = delays[len(delays) // 2]
            summary = ", ".join("%.0f" % d for d in delays)
            # A frame shown only after its pacing sleep puts every move 50 to 100 ms after its
            # key; shown at once, half of them come within 25 ms. The median leaves room for a
            # busy machine's late samples.
            check(median <= FRAME_S * 1000,
                  "key: the cannon moved a median %.0f ms after its key, more than a frame "
                  "(%s ms)" % (median, summary))
            print("the cannon moved %s ms after its key (median %.0f ms)" % (summary, median))
    finally:
        s.stop()


def in_xvfb(name, case):
    """`case` run on a private X server of its own, held open for the whole test."""
    def run(*args):
        need_tools("Xvfb", "xdotool", "xprop", "import")
        on_private_server(name, case)(*args)
    return run


def main(argv):
    cases = {"window-and-scenes": (window_and_scenes, 2), "cannon": (cannon, 1),
             "close": (close, 1), "game-over": (game_over, 2),
             "key-within-a-frame": (key_within_a_frame, 1)}
    return run_modes(__doc__, {name: (in_xvfb(name, case), arity)
                               for name, (case, arity) in cases.items()}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
