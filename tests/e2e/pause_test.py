#!/usr/bin/env python3
"""The pause, the help card and screenshots in the real window.

    pause_test.py pause-in-play VORLIMBA VORLIMBA_SIM
        P on the title does nothing. A game recorded under --record is paused in play with P
        for three seconds: the window shows the last frame darkened with the pause card and
        nothing moves; F12 meanwhile saves the frame, without the card, in the pictures folder a
        fake user-dirs.dirs names, and the file is the simulator's picture of that iteration;
        P goes on. The simulator replays the recording: the window's frames before and after the
        pause are its frames, and the pause cost the gauge nothing (no tick of the timer fell
        into it). Then a lost focus pauses the game, and F1 shows the help card over it.
    pause_test.py help-card VORLIMBA
        F1 over the title at factor 1 and in full screen: the card is the same picture at both,
        each of its pixels a sharp square; Return closes it and the game does not start; a
        screenshot into a folder that cannot be made is one line on standard error and the game
        goes on; a game minimised pauses, and stays paused when shown again.
    pause_test.py held-keys VORLIMBA
        Space and Left held down in play, through a lost focus that pauses the game and past
        P: the game goes on with both seen as just pressed, though the window heard neither go
        down again (the recording shows each go down again as the pause ends).

Which iteration a screenshot shows is read from the frame log (VORLIMBA_FRAME_LOG), which also
says when a card is on the screen. Needs Xvfb and xdotool. Every wait is bounded; pictures of
what went wrong are left in the working directory.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from Xlib import X  # noqa: E402

from game_pictures import (SIZE, compare_shots, gauge_shown, not_darkened,  # noqa: E402
                           read_png, same_picture, scene, simulate, white_pixels)
from game_window import WAIT_S, GameWindow, grab_area, wait_overlay  # noqa: E402
from pngfile import Picture  # noqa: E402
from xsession import (Failure, check, config_home, home_dir, need_tools,  # noqa: E402
                      on_private_server, run_modes, start_openbox, stop_process, wait_until)

def name_pictures(private, pictures='"$HOME/Bilder"'):
    """A user-dirs.dirs in the games' settings folder that names `pictures` (verbatim) as the
    desktop's pictures folder; returns the games' home, where "$HOME" points."""
    os.makedirs(config_home(private), exist_ok=True)
    with open(os.path.join(config_home(private), "user-dirs.dirs"), "w") as f:
        f.write("# written by the test\nXDG_PICTURES_DIR=%s\n" % pictures)
    return home_dir(private)


def lose_focus_and_come_back(g, grabber):
    """The server's focus goes to no window at all, which pauses the game; then back to the
    game's window, which stays paused."""
    grabber.dpy.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
    grabber.dpy.sync()
    wait_overlay(g, "paused")
    g.tool("xdotool", "windowfocus", "--sync", str(g.window))
    time.sleep(0.3)


def pause_in_play(xvfb, grabber, private, game, sim):
    recording = os.path.join(private, "game.keys")
    home = name_pictures(private)
    g = GameWindow(xvfb, game, private, "pause", ["--record", recording], grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.watch(0.3)
        # P on the title does nothing: no card, and the title stays.
        g.key("key", "p")
        g.watch(0.5)
        check(g.log.overlays() == [], "pause: P on the title showed %s" % g.log.overlays())
        g.start_play()
        g.key("keydown", "space")
        g.watch(1.2)

        g.key("key", "p")
        wait_overlay(g, "paused")
        paused_at = g.log.last_shown()
        started = time.monotonic()
        first = Picture(grab_area(grabber, g.window, SIZE, SIZE), "paused")
        time.sleep(1.0)
        second = Picture(grab_area(grabber, g.window, SIZE, SIZE), "paused later")
        check(first.raw == second.raw, "pause: the paused window changed")
        check(white_pixels(first, 50, 90) > 100, "pause: no PAUSED over the frame")
        check(g.log.last_shown() == paused_at, "pause: a frame was shown during the pause")

        # A screenshot of the paused game is the frame under the card.
        g.key("key", "F12")
        folder = os.path.join(home, "Bilder", "Vorlimba")
        saved = wait_until("the screenshot's path on standard output", WAIT_S,
                           lambda: [line for line in g.output().splitlines()
                                    if line.startswith(folder + "/vorlimba-")])
        check(len(saved) == 1 and saved[0].endswith(".png") and os.listdir(folder) ==
              [os.path.basename(saved[0])], "pause: saved %s; the folder holds %s"
              % (saved, os.listdir(folder)))
        wait_overlay(g, "paused+note")
        wait_overlay(g, "paused")  # the note goes after two seconds
        while time.monotonic() - started < 3:
            time.sleep(0.05)
        g.key("key", "p")
        wait_overlay(g, "none")
        g.watch(1.5)

        # A lost focus pauses too.
        lose_focus_and_come_back(g, grabber)
        check(g.log.overlays()[-1] == "paused", "focus: coming back went on by itself")
        g.key("key", "F1")
        wait_overlay(g, "help")
        g.key("key", "x")
        wait_overlay(g, "paused")
        g.key("key", "Escape")
        wait_overlay(g, "none")
        g.watch(0.5)
        g.key("keyup", "space")
        status, _ = g.close_and_wait()
        check(status == 0, "pause: exit status %d:\n%s" % (status, g.output()))
    finally:
        g.stop()

    frames, pictures = simulate(sim, recording, private, 10 ** 6,
                                set(g.shots) | {paused_at})
    compare_shots("pause", g.shots, pictures)
    check(any(i > paused_at and scene(frames[i]) == "play" for i in g.shots),
          "pause: no screenshot of play after the pause")
    # The paused window is the simulator's frame darkened, but for the card's text.
    wrong = not_darkened(first, pictures[paused_at])
    if wrong:
        first.save("pause-paused-window.png")
        raise Failure("pause: the paused window is not the frame of iteration %d darkened at "
                      "%d pixels, first %s; see pause-paused-window.png"
                      % (paused_at, len(wrong), wrong[0]))
    shot = read_png(saved[0])
    same_picture("pause-screenshot", shot, pictures[paused_at],
                 "simulator's picture of iteration %d" % paused_at)
    # Three seconds of pause would have ticked the timer three times, and each tick in play
    # drains the gauge: the iteration after the pause saw at most the one tick it would have.
    before, after = frames[paused_at], frames[paused_at + 1]
    check(after["SecondTicks"] - before["SecondTicks"] <= 1 and
          before["Energy"] - after["Energy"] <= 1,
          "pause: the game lost time to the pause (ticks %d -> %d, energy %d -> %d)"
          % (before["SecondTicks"], after["SecondTicks"], before["Energy"], after["Energy"]))
    print("paused at iteration %d for 3 s: %d screenshots before and after it equal the "
          "simulator's frames, and F12 saved the frame under the card"
          % (paused_at, len(g.shots)))


def help_card(xvfb, grabber, private, game):
    # A pictures folder that cannot be made: a file stands where it would go.
    blocker = os.path.join(name_pictures(private, '"$HOME/blocked/deeper"'), "blocked")
    os.makedirs(os.path.dirname(blocker), exist_ok=True)
    with open(blocker, "w") as f:
        f.write("not a folder\n")
    # Full screen needs a window manager to grant it.
    wm, _ = start_openbox(xvfb, private)
    g = GameWindow(xvfb, game, private, "help", ["--scale", "1"], grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.watch(0.3)
        title = g.shots[max(g.shots)]
        g.key("key", "F1")
        wait_overlay(g, "help")
        card = Picture(grab_area(grabber, g.window, SIZE, SIZE), "help card")
        check(card.raw != title.raw and white_pixels(card, 0, SIZE) > 300,
              "help: no card over the title")
        # Return closes the card, and the game does not start.
        g.key("key", "Return")
        wait_overlay(g, "none")
        g.watch(1.0)
        check(g.shots[max(g.shots)].raw == title.raw, "help: the key that closed the card "
              "started a game")

        # The screenshot fails, with one line, and the game goes on.
        g.key("key", "F12")
        wait_until("the failed screenshot's line", WAIT_S, lambda: "screenshot" in g.output())
        lines = g.output().splitlines()
        check(len(lines) == 1 and lines[0].startswith("vorlimba: cannot save a screenshot:")
              and "blocked" in lines[0], "help: the failure said:\n%s" % g.output())
        wait_overlay(g, "none+note")

        # Full screen: the same card, each of its pixels a sharp square.
        g.key("key", "F11")
        width, height = xvfb.width, xvfb.height
        factor = min(width, height) // SIZE
        left, top = (width - SIZE * factor) // 2, (height - SIZE * factor) // 2
        g.key("key", "F1")
        wait_overlay(g, "help")
        root = grabber.dpy.screen().root.id

        def full_screen_card():
            """The screen's playfield sampled once a square, when each square is sharp."""
            raw = grab_area(grabber, root, width, height)
            small = bytearray(SIZE * SIZE * 3)
            for y in range(SIZE * factor):
                for x in range(SIZE * factor):
                    at = ((top + y) * width + left + x) * 3
                    corner = ((top + y - y % factor) * width + left + x - x % factor) * 3
                    if raw[at:at + 3] != raw[corner:corner + 3]:
                        return None
            for y in range(SIZE):
                for x in range(SIZE):
                    at = ((top + y * factor) * width + left + x * factor) * 3
                    small[(y * SIZE + x) * 3:(y * SIZE + x) * 3 + 3] = raw[at:at + 3]
            return Picture(bytes(small), "full-screen card")
        try:
            wait_until("the card full screen, at %d times" % factor, WAIT_S,
                       lambda: (lambda p: p is not None and p.raw == card.raw)(full_screen_card()),
                       interval=0.2)
        except Failure:
            shot = full_screen_card()
            if shot is not None:
                same_picture("help-full-screen", shot, card, "the card at factor 1")
            raise Failure("help: the full-screen card is not made of sharp %d x %d squares"
                          % (factor, factor))
        g.key("key", "F1")
        wait_overlay(g, "none")

        # A game minimised pauses, and shown again stays paused until P.
        g.key("key", "F11")
        g.key("keydown", "Return")
        g.watch(WAIT_S, until=lambda i, p: gauge_shown(p))  # after the stage card, play
        g.key("keyup", "Return")
        g.tool("xdotool", "windowminimize", "--sync", str(g.window))
        wait_overlay(g, "paused")
        g.tool("xdotool", "windowactivate", "--sync", str(g.window))
        at = g.log.last_shown()
        g.watch(0.5)
        check(g.log.overlays()[-1] == "paused" and g.log.last_shown() == at,
              "help: the game went on after it was shown again")
        g.key("key", "p")
        wait_overlay(g, "none")
        status, _ = g.close_and_wait()
        check(status == 0, "help: exit status %d:\n%s" % (status, g.output()))
    finally:
        g.stop()
        stop_process(wm)
    print("the help card at factor 1 and at factor %d in full screen is the same picture; the "
          "key that closed it started nothing; a screenshot that failed was one line; a "
          "minimised game paused" % factor)



def held_keys(xvfb, grabber, private, game):
    recording = os.path.join(private, "held.keys")
    g = GameWindow(xvfb, game, private, "held", ["--record", recording], grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.start_game()
        grabber.key("space", True)
        grabber.key("Left", True)
        g.watch(0.5)
        lose_focus_and_come_back(g, grabber)
        g.key("key", "p")
        wait_overlay(g, "none")
        g.watch(0.5)
        grabber.key("space", False)
        grabber.key("Left", False)
        g.watch(0.3)
        status, _ = g.close_and_wait()
        check(status == 0, "held keys: exit status %d:\n%s" % (status, g.output()))
    finally:
        g.stop()
    with open(recording) as f:
        lines = [line.split() for line in f if not line.startswith("#")]
    for key in ("Space", "Left"):
        changes = [line[2] for line in lines if len(line) == 3 and line[1] == key]
        check(changes == ["down", "up", "down", "up"],
              "held keys: %s went %s; held through the pause, it goes up as the focus goes and "
              "down again as the game goes on" % (key, changes))
    print("Space and Left held through a lost focus were pressed again as the game went on")


def watched(name, case):
    def run(*args):
        need_tools("Xvfb", "xdotool")
        on_private_server(name, case, grab=True)(*args)
    return run


def main(argv):
    return run_modes(__doc__, {"pause-in-play": (watched("pause-in-play", pause_in_play), 2),
                               "help-card": (watched("help-card", help_card), 1),
                               "held-keys": (watched("held-keys", held_keys), 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
