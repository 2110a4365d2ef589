#!/usr/bin/env python3
"""The window's size and full screen, in the real game on a private X server (Xvfb).

    scaling_test.py scale-option VORLIMBA VORLIMBA_SIM
        --scale 3 opens a 540 x 540 window, centred and not resizable, whose title and stage-1
        card equal the simulator's pictures scaled 3 times, pixel for pixel; a factor that
        does not fit the screen is one line and exit status 2, with no window shown.
    scaling_test.py desktop-scale VORLIMBA
        the opening size with no window manager on a 1024 x 768 screen: 540 x 540 (three
        quarters of its height), or the desktop's scale (the X resource Xft.dpi, GDK_SCALE)
        when that is larger, or the saved settings; Ctrl+Plus and Ctrl+Minus (main keys and keypad) within 1 and what
        fits, saved in the settings file; a settings file that cannot be read is one warning
        and the default window, and is not replaced when the size changes; a line in it that
        makes no sense is one warning naming the line.
    scaling_test.py fullscreen VORLIMBA VORLIMBA_SIM
        under a real window manager (openbox) on a 1920 x 1080 screen: no maximise action;
        Alt+Enter shows the title full screen (1080 x 1080, centred, black bars, equal to the
        simulator's picture scaled 6 times), hides the mouse pointer and starts no game; the
        stage card full screen; Ctrl+Plus and Ctrl+Minus change nothing there; F11 brings the
        window back at its factor and where it was, the mouse pointer never moved; the choice
        is saved and the next start opens full screen.
    scaling_test.py fits VORLIMBA
        under openbox on a 1920 x 1080 screen, where a 1080 x 1080 window's frame would not
        fit: --scale, a saved scale and Ctrl+Plus all stop at the same largest factor (5), and
        the window opens with its frame on the screen.
    scaling_test.py roomy-1080 VORLIMBA
    scaling_test.py roomy-768 VORLIMBA
        under openbox with a 30-pixel panel on a 1920 x 1080 or 1366 x 768 screen, with no
        size chosen: the window opens at x4 or x2, the largest whose window and frame take at
        most three quarters of the usable area's width and height, centred in that area;
        Ctrl+Plus grows it past that, and a larger desktop scale (GDK_SCALE) wins.

Every run of the game has settings of its own (XDG_CONFIG_HOME in a temporary directory).
Needs Xvfb, xdotool, xwininfo, xprop, xrdb, ImageMagick's import and openbox. Every wait is
bounded; pictures of what went wrong are left as PNG files in the working directory.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import SIZE, simulated_scenes  # noqa: E402
from game_window import WAIT_S, GameWindow  # noqa: E402
from xsession import (CursorProbe, Failure, Panel, base_env, check, need_tools,  # noqa: E402
                      on_private_server, read_settings, run_modes, settings_path,
                      start_openbox, stop_process, wait_until)


def run_game(game, name, private, games, xvfb, args=(), extra_env=None):
    """Starts a game and keeps it in `games`, so that the test stops it whatever happens."""
    window = GameWindow(xvfb, game, private, name, args, extra_env)
    games.append(window)
    return window


def first_key(window, combo, width, height):
    """The first key of a run, which makes the window width x height. (The game takes keys
    once it knows it has the focus: GameWindow waits for that.)"""
    window.press(combo)
    return window.wait_for_size(width, height)


def settings_text(scale, fullscreen):
    return ("[window]\nscale = %d\nfullscreen = %s\n\n[sound]\nvolume = 70\nmuted = false\n"
            % (scale, "true" if fullscreen else "false"))


def wait_for_settings(private, scale, fullscreen, what):
    want = settings_text(scale, fullscreen)
    try:
        wait_until("%s: the settings file saying scale %d" % (what, scale), WAIT_S,
                   lambda: read_settings(private) == want)
    except Failure:
        raise Failure("%s: the settings file holds %r, not %r" % (what, read_settings(private),
                                                                   want))


def set_resources(env, text):
    """Replaces the X server's resources (what xrdb -query shows) with `text`."""
    if text:
        subprocess.run(["xrdb", "-load", "-nocpp"], input=text.encode(), env=env, timeout=20,
                       check=True)
    else:
        subprocess.run(["xrdb", "-remove"], env=env, timeout=20, check=True)


def xprop(env, *args):
    return subprocess.run(["xprop"] + list(args), env=env, capture_output=True, text=True,
                          timeout=20).stdout


# --- The cases ------------------------------------------------------------------------------

def scale_option(xvfb, private, game, sim):
    title, card = simulated_scenes(sim, private)
    games = []
    try:
        g = run_game(game, "scale3", private, games, xvfb, args=["--scale", "3"])
        x, y, w, h = g.wait_for_size(540, 540)
        check((x, y) == ((xvfb.width - 540) // 2, (xvfb.height - 540) // 2),
              "scale3: the window is at %d, %d, not centred on the %dx%d screen"
              % (x, y, xvfb.width, xvfb.height))
        hints = xprop(g.env, "-id", str(g.window), "WM_NORMAL_HINTS")
        check("minimum size: 540 by 540" in hints and "maximum size: 540 by 540" in hints,
              "scale3: the window manager may resize the window:\n%s" % hints)
        g.wait_for_picture("title screen", title.scaled(3))
        # Return held starts a game; the first frames after the title are the stage card.
        want_card = card.scaled(3)
        seen_card = []

        def card_shown():
            g.hold(["Return"], 0.1)
            shot = g.screenshot()
            if shot == want_card:
                seen_card.append(shot)
            return seen_card
        wait_until("scale3: the stage-1 card scaled 3 times", WAIT_S, card_shown, interval=0)
        check(read_settings(private) is None,
              "scale3: the settings were written though the player changed nothing")
        g.close()
        print("--scale 3: a 540x540 window at %d, %d, min = max size; the title and the stage "
              "card equal the simulator's scaled 3 times" % (x, y))
    finally:
        for window in games:
            window.stop()

    # More than fits the screen: one line, exit status 2, and no window ever shown.
    largest = min(xvfb.width, xvfb.height) // SIZE
    env = base_env(private)
    env["DISPLAY"] = xvfb.display
    for factor in (largest + 1, 1000):
        result = subprocess.run([game, "--scale", str(factor)], env=env, capture_output=True,
                                text=True, timeout=20, stdin=subprocess.DEVNULL)
        want = "vorlimba: --scale %d does not fit the screen (at most %d fits)\n" % (factor,
                                                                                    largest)
        check(result.returncode == 2 and result.stderr == want and result.stdout == "",
              "--scale %d: status %d, stderr %r, expected 2 and %r"
              % (factor, result.returncode, result.stderr, want))
        print("--scale %d: %s" % (factor, result.stderr.strip()))


def desktop_scale(xvfb, private, game):
    games = []
    env = base_env(private)
    env["DISPLAY"] = xvfb.display
    largest = min(xvfb.width, xvfb.height) // SIZE
    path = settings_path(private)
    try:
        # The opening size, with no settings saved yet.
        # Three quarters of 768 is 576: the window opens at 540 x 540 unless the desktop's
        # scale is larger.
        cases = [
            ("a plain desktop", "", {}, 540),
            ("Xft.dpi 192", "Xft.dpi: 192\n", {}, 540),
            ("GDK_SCALE=4", "", {"GDK_SCALE": "4"}, 720),
            ("GDK_SCALE over Xft.dpi", "Xft.dpi: 384\n", {"GDK_SCALE": "1"}, 540),
            ("Xft.dpi 384", "Xft.antialias: 1\nXft.dpi: 384\n", {}, 720),
            ("Xft.dpi 480 (more than fits)", "Xft.dpi: 480\n", {}, 720),
        ]
        for what, resources, extra, size in cases:
            set_resources(env, resources)
            g = run_game(game, "desktop", private, games, xvfb, extra_env=extra)
            g.wait_for_size(size, size)
            g.close()
            print("%s: opens at %dx%d" % (what, size, size))
        check(read_settings(private) is None, "the settings were written though the player "
              "changed nothing")

        # The keys, from a window of 360 x 360 up to what fits and back down to 1.
        set_resources(env, "Xft.dpi: 384\n")
        g = run_game(game, "keys", private, games, xvfb, args=["--scale", "2"])
        g.wait_for_size(360, 360)
        first_key(g, "ctrl+equal", 540, 540)  # Ctrl+Plus where + is Shift+= on US keyboards
        wait_for_settings(private, 3, False, "Ctrl+Plus")
        print("Ctrl+Plus: 540x540, saved as %r" % read_settings(private))
        g.press("ctrl+shift+equal")
        g.wait_for_size(720, 720)
        g.press("ctrl+KP_Add")  # past what fits: nothing changes
        g.wait_for_frames(3)  # the key has reached the game
        check(g.geometry()[2:] == (720, 720), "Ctrl+Plus grew the window past the screen")
        wait_for_settings(private, largest, False, "Ctrl+Plus up to what fits")
        steps = [("ctrl+minus", 540), ("ctrl+KP_Subtract", 360), ("ctrl+minus", 180),
                 ("ctrl+minus", 180), ("ctrl+KP_Add", 360)]
        for combo, size in steps:
            g.press(combo)
            g.wait_for_size(size, size)
        wait_for_settings(private, 2, False, "the keys")
        g.press("ctrl+equal")
        g.wait_for_size(540, 540)
        wait_for_settings(private, 3, False, "Ctrl+Plus again")
        g.close()
        print("Ctrl+Plus / Ctrl+Minus and the keypad's: 360 -> 540 -> 720 (the most that fits) "
              "-> 180 -> 540, each saved")

        # The saved factor wins over the desktop's (Xft.dpi 384, 4 times), and --scale over
        # both without saving.
        g = run_game(game, "saved", private, games, xvfb)
        g.wait_for_size(540, 540)
        g.close()
        g = run_game(game, "option", private, games, xvfb, args=["--scale", "1"])
        g.wait_for_size(180, 180)
        g.close()
        check(read_settings(private) == settings_text(3, False), "--scale changed the settings")
        with open(path, "w") as f:
            f.write(settings_text(9, False))
        g = run_game(game, "too-large", private, games, xvfb)
        g.wait_for_size(largest * SIZE, largest * SIZE)
        g.close()
        print("saved 3 opens at 540x540 over Xft.dpi 384; --scale 1 at 180x180; a saved 9 "
              "at %dx%d, the most that fits" % (largest * SIZE, largest * SIZE))

        # Settings that make no sense: one warning; a file that cannot be read gives the
        # default window, a bad line costs that line alone; the file is left alone. One that
        # cannot be read is never replaced: the warning says that the choices will not be
        # saved, and a change of size says nothing more.
        set_resources(env, "")
        for what, text, prefix, scale in (
                ("garbage", b"\x89PNG\r\n\x1a\n\0\0\0", "vorlimba: ignoring '%s': " % path, 3),
                ("a bad value", b"[window]\nfullscreen = maybe\nscale = 2\n",
                 "vorlimba: ignoring line 2 of '%s': " % path, 2)):
            with open(path, "wb") as f:
                f.write(text)
            g = run_game(game, "corrupt", private, games, xvfb)
            g.wait_for_size(scale * SIZE, scale * SIZE)
            if what == "garbage":
                first_key(g, "ctrl+equal", (scale + 1) * SIZE, (scale + 1) * SIZE)
            g.close()
            lines = g.output().splitlines()
            check(len(lines) == 1 and lines[0].startswith(prefix) and
                  len(lines[0]) > len(prefix),
                  "corrupt settings (%s): expected one line '%s<reason>', got:\n%s"
                  % (what, prefix, g.output()))
            with open(path, "rb") as f:
                check(f.read() == text, "the settings file (%s) was rewritten" % what)
            check(what != "garbage" or lines[0].endswith("will not be saved"),
                  "the warning does not say that the choices will not be saved: %s" % lines[0])
            print("settings with %s: %s; the window opens at %dx%d"
                  % (what, lines[0], scale * SIZE, scale * SIZE))
    finally:
        for window in games:
            window.stop()
        set_resources(env, "")


def fullscreen(xvfb, private, game, sim):
    title, card = simulated_scenes(sim, private)
    screen_w, screen_h = xvfb.width, xvfb.height
    factor = min(screen_w, screen_h) // SIZE
    full_title = title.scaled(factor, screen_w, screen_h)
    full_card = card.scaled(factor, screen_w, screen_h)
    window_title = title.scaled(2)
    wm, wm_log = start_openbox(xvfb, private)
    cursor = CursorProbe(xvfb.display)
    games = []
    try:
        g = run_game(game, "fullscreen", private, games, xvfb, args=["--scale", "1"])
        g.wait_for_size(SIZE, SIZE)
        actions = xprop(g.env, "-id", str(g.window), "_NET_WM_ALLOWED_ACTIONS")
        check("_NET_WM_ACTION_FULLSCREEN" in actions and "MAXIMIZE" not in actions and
              "_NET_WM_ACTION_RESIZE" not in actions,
              "the window manager offers to maximise or resize the window:\n%s" % actions)
        # The window at factor 2 first, to see that full screen gives it back at that size.
        first_key(g, "ctrl+equal", 2 * SIZE, 2 * SIZE)
        g.wait_for_picture("title in the window", window_title)
        g.tool("xdotool", "mousemove", str(screen_w // 2), str(screen_h // 2))
        wait_until("the mouse pointer shown over the window", WAIT_S, cursor.visible)
        windowed = g.geometry()
        pointer = mouse_location(g)

        # Alt+Enter, held as long as a Return that starts a game: full screen, and the title
        # stays.
        g.hold(["Alt_L", "Return"], 0.5)
        g.wait_for_size(screen_w, screen_h)
        g.wait_for_picture("title full screen", full_title, root=True)
        g.wait_for_frames(3)  # the frames after the key's release, where a game would start
        check(g.screenshot(root=True) == full_title, "Alt+Enter on the title started a game")
        wait_until("the mouse pointer hidden in full screen", WAIT_S,
                   lambda: not cursor.visible())
        wait_for_settings(private, 2, True, "Alt+Enter")
        # The switch is over once it is saved: the pointer has not moved.
        check(mouse_location(g) == pointer, "Alt+Enter moved the mouse pointer from %s to %s"
              % (pointer, mouse_location(g)))
        print("Alt+Enter: full screen %dx%d, the title at %d times centred with black bars, "
              "equal to the simulator's; no pointer; no game started" % (screen_w, screen_h,
                                                                        factor))

        # Return alone starts a game: its stage card, full screen.
        seen = []

        def card_shown():
            g.hold(["Return"], 0.1)
            if g.screenshot(root=True) == full_card:
                seen.append(True)
            return seen
        try:
            wait_until("the stage-1 card full screen", WAIT_S, card_shown, interval=0)
        except Failure:
            g.screenshot(root=True).save("fullscreen-card-window.png")
            full_card.save("fullscreen-card-expected.png")
            raise
        print("Return: the stage-1 card full screen, equal to the simulator's scaled %d times"
              % factor)

        # Full screen already shows the largest factor: Ctrl+Plus and Ctrl+Minus change nothing.
        g.press("ctrl+equal", "ctrl+minus", "ctrl+minus")
        g.wait_for_frames(3)  # the keys have reached the game
        check(g.geometry()[2:] == (screen_w, screen_h), "Ctrl+Plus / Ctrl+Minus left full screen")
        wait_for_settings(private, 2, True, "Ctrl+Plus in full screen")

        # F11: the window comes back at its factor where it was, with the pointer where the
        # player left it.
        g.press("F11")
        x, y, w, h = g.wait_for_size(2 * SIZE, 2 * SIZE)
        wait_until("the mouse pointer shown again", WAIT_S, cursor.visible)
        wait_for_settings(private, 2, False, "F11")
        try:
            wait_until("the window back where it was", WAIT_S,
                       lambda: g.geometry() == windowed)
        except Failure:
            raise Failure("F11: the window came back at %s, not where it was (%s)"
                          % (g.geometry(), windowed))
        x, y, w, h = windowed
        check(mouse_location(g) == pointer, "leaving full screen moved the mouse pointer from "
              "%s to %s" % (pointer, mouse_location(g)))
        g.press("F11")
        g.wait_for_size(screen_w, screen_h)
        wait_for_settings(private, 2, True, "F11 again")
        g.close()
        print("Ctrl+Plus / Ctrl+Minus in full screen: nothing; F11: back to the %dx%d window at "
              "%d, %d with the pointer; F11 again: full screen; both saved" % (w, h, x, y))

        # The next start opens full screen, as the player left it; F11 gives the window.
        g = run_game(game, "fullscreen-again", private, games, xvfb)
        g.wait_for_size(screen_w, screen_h)
        g.wait_for_picture("title full screen at start", full_title, root=True)
        first_key(g, "F11", 2 * SIZE, 2 * SIZE)
        g.close()
        print("restarted: full screen as saved; F11 gives the 360x360 window")
    finally:
        for window in games:
            window.stop()
        cursor.close()
        stop_process(wm)
        wm_log.close()


def mouse_location(game):
    """Where the mouse pointer is on the screen, (x, y)."""
    out = game.tool("xdotool", "getmouselocation", "--shell").decode()
    values = dict(re.findall(r"^(X|Y)=(-?\d+)$", out, re.M))
    return int(values["X"]), int(values["Y"])


def frame_extents(game):
    """The frame openbox draws around the game's window: (left, right, top, bottom)."""
    out = xprop(game.env, "-id", str(game.window), "_NET_FRAME_EXTENTS")
    found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    check(found, "no frame extents on the game's window: %r" % out)
    return tuple(int(v) for v in found.groups())


def fits(xvfb, private, game):
    wm, wm_log = start_openbox(xvfb, private)
    games = []
    env = base_env(private)
    env["DISPLAY"] = xvfb.display
    try:
        # What fits, from the frame openbox draws around a window of the game.
        g = run_game(game, "fits-frame", private, games, xvfb, args=["--scale", "1"])
        g.wait_for_size(SIZE, SIZE)
        left, right, top, bottom = frame_extents(g)
        g.close()
        largest = min((xvfb.width - left - right) // SIZE, (xvfb.height - top - bottom) // SIZE)
        check(largest < min(xvfb.width, xvfb.height) // SIZE,
              "openbox's frame (%d, %d, %d, %d) leaves room for the factor that fills the "
              "screen: this screen tests nothing" % (left, right, top, bottom))

        # The factor that would fill the screen does not fit with its frame.
        result = subprocess.run([game, "--scale", str(largest + 1)], env=env,
                                capture_output=True, text=True, timeout=20,
                                stdin=subprocess.DEVNULL)
        want = "vorlimba: --scale %d does not fit the screen (at most %d fits)\n" % (
            largest + 1, largest)
        check(result.returncode == 2 and result.stderr == want,
              "--scale %d under openbox: status %d, stderr %r, expected 2 and %r"
              % (largest + 1, result.returncode, result.stderr, want))

        # The largest opens, its frame on the screen; Ctrl+Plus does not grow it further (the
        # Ctrl+Minus after it gives the factor below, not the largest again).
        size = largest * SIZE
        g = run_game(game, "fits-largest", private, games, xvfb, args=["--scale", str(largest)])
        x, y, w, h = g.wait_for_size(size, size)
        check(x - left >= 0 and y - top >= 0 and x + w + right <= xvfb.width and
              y + h + bottom <= xvfb.height,
              "--scale %d: the window at %d, %d with its frame (%d, %d, %d, %d) is not all on "
              "the %dx%d screen" % (largest, x, y, left, right, top, bottom, xvfb.width,
                                    xvfb.height))
        first_key(g, "ctrl+minus", size - SIZE, size - SIZE)
        g.press("ctrl+equal")
        g.wait_for_size(size, size)
        g.press("ctrl+equal", "ctrl+minus")
        g.wait_for_size(size - SIZE, size - SIZE)
        g.close()

        # A saved factor too large for the screen is made the same largest one.
        with open(settings_path(private), "w") as f:
            f.write(settings_text(largest + 1, False))
        g = run_game(game, "fits-saved", private, games, xvfb)
        g.wait_for_size(size, size)
        g.close()
        print("under openbox's frame (%d, %d, %d, %d): --scale %d refused, --scale %d opens on "
              "screen, Ctrl+Plus and a saved %d both stop at %d"
              % (left, right, top, bottom, largest + 1, largest, largest + 1, largest))
    finally:
        for window in games:
            window.stop()
        stop_process(wm)
        wm_log.close()


def roomy(xvfb, private, game):
    want = {1080: 4, 768: 2}[xvfb.height]
    wm, wm_log = start_openbox(xvfb, private)
    panel = Panel(xvfb, 30)
    games = []
    try:
        area_x, area_y, area_w, area_h = panel.area
        g = run_game(game, "roomy", private, games, xvfb)
        size = want * SIZE
        x, y, w, h = g.wait_for_size(size, size)
        left, right, top, bottom = frame_extents(g)
        framed_w, framed_h = w + left + right, h + top + bottom
        # At most three quarters of the usable area, and the next factor would be more.
        check(4 * framed_w <= 3 * area_w and 4 * framed_h <= 3 * area_h,
              "x%d: the window with its frame (%d x %d) takes more than three quarters of the "
              "usable %d x %d" % (want, framed_w, framed_h, area_w, area_h))
        check(4 * (framed_h + SIZE) > 3 * area_h or 4 * (framed_w + SIZE) > 3 * area_w,
              "x%d: x%d would take no more than three quarters of the usable %d x %d either"
              % (want, want + 1, area_w, area_h))
        # Centred in the usable area, frame and all, above the panel.
        want_x = area_x + (area_w - framed_w) // 2 + left
        want_y = area_y + (area_h - framed_h) // 2 + top
        check(abs(x - want_x) <= 1 and abs(y - want_y) <= 1,
              "x%d: the window is at %d, %d, not centred in the usable area (%d, %d)"
              % (want, x, y, want_x, want_y))
        check(read_settings(private) is None,
              "the settings were written though the player changed nothing")
        # The opening size is no limit: Ctrl+Plus grows the window past it, and keeps that.
        first_key(g, "ctrl+equal", size + SIZE, size + SIZE)
        wait_for_settings(private, want + 1, False, "Ctrl+Plus")
        g.close()
        os.remove(settings_path(private))
        print("%dx%d with a 30-pixel panel (usable %dx%d): opens at x%d, %dx%d framed, "
              "centred at %d, %d; Ctrl+Plus gives x%d"
              % (xvfb.width, xvfb.height, area_w, area_h, want, framed_w, framed_h, x, y,
                 want + 1))

        # A desktop scale larger than that wins, within what fits.
        largest = min((area_w - left - right) // SIZE, (area_h - top - bottom) // SIZE)
        g = run_game(game, "roomy-desktop", private, games, xvfb,
                     extra_env={"GDK_SCALE": str(want + 1)})
        g.wait_for_size((want + 1) * SIZE, (want + 1) * SIZE)
        g.close()
        check(largest >= want + 1, "this screen tests nothing: x%d does not fit" % (want + 1))
        print("GDK_SCALE=%d: opens at x%d" % (want + 1, want + 1))
    finally:
        for window in games:
            window.stop()
        panel.close()
        stop_process(wm)
        wm_log.close()


def on_screen(case, width, height, name):
    """`case` run on a private width x height X server of its own."""
    def run(*args):
        need_tools("Xvfb", "xdotool", "xwininfo", "xprop", "xrdb", "import", "convert",
                   "openbox")
        on_private_server(name, case, width, height)(*args)
    return run


def main(argv):
    cases = {"scale-option": (scale_option, 1024, 768, 1),
             "desktop-scale": (desktop_scale, 1024, 768, 0),
             "fullscreen": (fullscreen, 1920, 1080, 1),
             "fits": (fits, 1920, 1080, 0),
             "roomy-1080": (roomy, 1920, 1080, 0),
             "roomy-768": (roomy, 1366, 768, 0)}
    return run_modes(__doc__, {name: (on_screen(case, width, height, name), 1 + arity)
                               for name, (case, width, height, arity) in cases.items()}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
