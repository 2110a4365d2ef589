#!/usr/bin/env python3
"""The game's real window, on a private X server (Xvfb), and the game without any display.

    window_test.py real-window VORLIMBA TITLE_BMP   opens the game under Xvfb and checks its window
    window_test.py no-display VORLIMBA              checks the error line, naming the display, when none opens
    window_test.py explicit-driver VORLIMBA         an invisible driver asked for by name still runs
    window_test.py command-line VORLIMBA            --help, --version and bad options
    window_test.py gone-window GONE_WINDOW_TEST     runs gone_window_test.cpp on a display

Uses Xvfb, xdotool, xwininfo, xprop and ImageMagick's import/convert; closes the window the way
a window manager's close button does, with a WM_DELETE_WINDOW message sent through libX11.
Every wait is bounded; screenshots are left in the working directory.
"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from PIL import Image  # noqa: E402
from game_pictures import SIZE  # noqa: E402
from game_window import WAIT_S, GameWindow  # noqa: E402
from pngfile import from_image  # noqa: E402
from xsession import (SCREEN_H, SCREEN_W, Failure, Xvfb, base_env, check,  # noqa: E402
                      need_tools, run_modes, wait_until)
ERROR_PREFIX = "vorlimba: cannot open the window: "
# The energy gauge's dark-red dot at its left end covers this playfield pixel.
GAUGE_DOT_PIXEL = (8, 12)
GAUGE_DOT_COLOUR = (192, 0, 0)


def real_window(game, title_bmp):
    need_tools("xdotool", "xwininfo", "xprop", "import")
    # The title screen shows exactly the left half of the title/ending picture.
    with Image.open(title_bmp) as picture:
        title = from_image(picture.crop((0, 0, SIZE, SIZE)), title_bmp)

    with tempfile.TemporaryDirectory(prefix="vorlimba-window-") as private:
        xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb.log"))
        w = None
        try:
            w = GameWindow(xvfb, game, private, "window")

            # Size, place and caption. Xvfb runs no window manager, so the window's own
            # geometry is its client area, and its place is the one the game asked for.
            x, y, width, height = w.geometry()
            check((width, height) == (SIZE, SIZE),
                  "client area is %dx%d, not %dx%d" % (width, height, SIZE, SIZE))
            check((x, y) == ((SCREEN_W - SIZE) // 2, (SCREEN_H - SIZE) // 2),
                  "window is at %d, %d, not centred on the %dx%d screen"
                  % (x, y, SCREEN_W, SCREEN_H))
            props = w.tool("xprop", "-id", str(w.window), "_NET_WM_NAME", "WM_NAME",
                           "WM_NORMAL_HINTS", "_NET_WM_ICON").decode(errors="replace")
            check('_NET_WM_NAME(UTF8_STRING) = "Vorlimba"' in props and
                  'WM_NAME(STRING) = "Vorlimba"' in props,
                  'caption is not "Vorlimba":\n%s' % props[:2000])
            check("minimum size: %d by %d" % (SIZE, SIZE) in props and
                  "maximum size: %d by %d" % (SIZE, SIZE) in props,
                  "the window can be resized:\n%s" % props[:2000])
            check("Icon (32 x 32)" in props, "the window has no 32 x 32 icon")

            # What the window shows: the title screen, pixel for pixel.
            shown = [None]

            def title_shown():
                shown[0] = w.screenshot()
                return shown[0] == title
            try:
                wait_until("the title screen", WAIT_S, title_shown, interval=0.2)
            except Failure:
                shown[0].save("window_title.png")
                x, y, got, want = shown[0].differences(title)[1]
                raise Failure("window_title.png differs from the title picture at (%d, %d): "
                              "%s instead of %s" % (x, y, got, want))

            # Return, typed into the focused window, starts a game; once its stage card has
            # stood, the energy gauge appears at the top-left corner. Once it has started,
            # further presses change nothing: the stage card does not read keys.
            gx, gy = GAUGE_DOT_PIXEL
            stage = [None]

            def gauge_shown():
                w.press("Return")
                stage[0] = w.screenshot()
                return stage[0].at(gx, gy) == GAUGE_DOT_COLOUR
            try:
                wait_until("the energy gauge after Return", WAIT_S, gauge_shown, interval=0.3)
            except Failure:
                stage[0].save("window_stage.png")
                raise Failure("no energy gauge after Return; the last screenshot is "
                              "window_stage.png")

            # The close button ends the game at once, with exit status 0.
            w.close()
            print("window: 180x180, centred, captioned, fixed size, with icon; title shown; "
                  "Return starts a game; closing exits with 0")
        finally:
            if w is not None:
                w.stop()
            xvfb.stop()


def unused_display_number():
    """An X display number that no server listens on (named or abstract socket)."""
    with open("/proc/net/unix") as f:
        sockets = f.read()
    for n in range(4321, 4421):
        if "/tmp/.X11-unix/X%d\n" % n not in sockets and not os.path.exists(
                "/tmp/.X%d-lock" % n):
            return n
    raise Failure("no unused display number found")


def no_display(game):
    unanswered = ":%d" % unused_display_number()
    # (what, the environment's changes, what the line must name)
    cases = [
        ("no display at all", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"),
        ("no display and no runtime directory", {"XDG_RUNTIME_DIR": None},
         "neither DISPLAY nor WAYLAND_DISPLAY is set"),
        ("an unanswered display and no runtime directory",
         {"DISPLAY": unanswered, "XDG_RUNTIME_DIR": None},
         "cannot open the X display '%s'" % unanswered),
        ("a display nobody answers on", {"DISPLAY": unanswered},
         "cannot open the X display '%s'" % unanswered),
        ("a display named with a terminal escape", {"DISPLAY": "\x1b[2J:7"},
         "cannot open the X display '\\x1b[2J:7'"),
        ("X11 asked for, with no display", {"SDL_VIDEODRIVER": "x11"}, ""),
    ]
    with tempfile.TemporaryDirectory(prefix="vorlimba-nodisplay-") as private:
        for name, extra, named in cases:
            env = base_env(private)
            env.update(extra)
            env = {k: v for k, v in env.items() if v is not None}
            try:
                result = subprocess.run([game], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=WAIT_S)
            except subprocess.TimeoutExpired:
                raise Failure("%s: the game did not give up within %d s" % (name, WAIT_S))
            lines = result.stderr.splitlines()
            check(result.returncode == 1, "%s: exit status %d, expected 1; stderr:\n%s"
                  % (name, result.returncode, result.stderr))
            check(len(lines) == 1 and lines[0].startswith(ERROR_PREFIX) and
                  len(lines[0]) > len(ERROR_PREFIX) and named in lines[0] and
                  result.stderr.endswith("\n"),
                  "%s: expected exactly one line '%s...%s...', got:\n%s"
                  % (name, ERROR_PREFIX, named, result.stderr))
            check(result.stdout == "", "%s: printed on stdout: %r" % (name, result.stdout))
            print("%s: %s" % (name, lines[0]))

        # With standard error closed the line goes nowhere, and never into the recording,
        # which is the first file the game opens.
        recording = os.path.join(private, "closed-stderr.keys")
        result = subprocess.run([game, "--record", recording], env=base_env(private),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                timeout=WAIT_S, preexec_fn=lambda: os.close(2))
        with open(recording, errors="replace") as f:
            text = f.read()
        check(result.returncode == 1 and "vorlimba:" not in text and text.endswith("\n"),
              "standard error closed: exit status %d, the recording holds:\n%s"
              % (result.returncode, text))
        print("standard error closed: exit status 1, the recording untouched")


def command_line(game):
    """--help, --version and bad options answer at once, without a window or a display."""
    cases = [
        # (arguments, exit status, what stdout holds, what the one stderr line holds)
        (["--help"], 0, "usage: vorlimba", None),
        (["-h"], 0, "--record FILE", None),
        (["--version"], 0, "vorlimba ", None),
        (["--frobnicate"], 2, None, "unknown option '--frobnicate'"),
        (["--help", "--frobnicate"], 2, None, "unknown option '--frobnicate'"),
        (["--scale"], 2, None, "--scale needs a value"),
        (["--scale", "0"], 2, None, "--scale needs a whole number from 1 to 1000, not '0'"),
        (["--scale", "-3"], 2, None, "not '-3'"),
        (["--scale", "2", "--scale", "3"], 2, None, "--scale is given twice"),
        (["--record", "a", "--replay", "b"], 2, None, "cannot be given together"),
        (["\x1b[31m"], 2, None, "unknown option '\\x1b[31m'"),
        # A recording that never ends is read no further than its first line too long.
        (["--replay", "/dev/zero"], 2, None, "'/dev/zero':1: the line is longer than 4096"),
    ]
    with tempfile.TemporaryDirectory(prefix="vorlimba-cli-") as private:
        # No display: a window that was tried would fail with status 1.
        env = base_env(private)
        for args, status, out_part, err_part in cases:
            result = subprocess.run([game] + args, env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=20)
            what = " ".join(repr(a) for a in args)
            check(result.returncode == status, "%s: exit status %d, expected %d; stderr:\n%s"
                  % (what, result.returncode, status, result.stderr))
            if out_part is not None:
                check(out_part in result.stdout and result.stderr == "",
                      "%s: expected %r on stdout and nothing on stderr, got:\n%s%s"
                      % (what, out_part, result.stdout, result.stderr))
            if err_part is not None:
                lines = result.stderr.splitlines()
                check(result.stdout == "" and len(lines) == 1 and err_part in lines[0] and
                      lines[0].startswith("vorlimba: "),
                      "%s: expected one line 'vorlimba: ...%s...', got:\n%s"
                      % (what, err_part, result.stderr))
            print("%s: %d" % (what, result.returncode))


def explicit_driver(game):
    # The user asked for SDL's invisible driver by name: the game runs in it, and a quit
    # request (SIGTERM, which SDL turns into one) ends it like the close button.
    with tempfile.TemporaryDirectory(prefix="vorlimba-dummy-") as private:
        env = base_env(private)
        env["SDL_VIDEODRIVER"] = "dummy"
        proc = subprocess.Popen([game], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            try:
                out, err = proc.communicate(timeout=2)
                raise Failure("the game ended by itself with status %d:\n%s"
                              % (proc.returncode, out + err))
            except subprocess.TimeoutExpired:
                pass
            proc.send_signal(signal.SIGTERM)
            try:
                out, err = proc.communicate(timeout=WAIT_S)
            except subprocess.TimeoutExpired:
                raise Failure("the game did not end within %d s of SIGTERM" % WAIT_S)
            check(proc.returncode == 0, "status %d after SIGTERM:\n%s"
                  % (proc.returncode, out + err))
            print("SDL_VIDEODRIVER=dummy: runs, ends with 0 on a quit request")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def gone_window(test_program):
    # The X error that a wake-up for a window already gone brings back: the program's own
    # test, given a display of its own (it skips itself without one).
    with tempfile.TemporaryDirectory(prefix="vorlimba-gone-") as private:
        xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb-gone-window.log"))
        try:
            env = base_env(private)
            env["DISPLAY"] = xvfb.display
            result = subprocess.run([test_program], env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=WAIT_S)
        finally:
            xvfb.stop()
    output = result.stdout + result.stderr
    check(result.returncode == 0 and "[  PASSED  ] 1 test" in output and
          "SKIPPED" not in output, "status %d:\n%s" % (result.returncode, output))
    print("an X error about a gone window after the window closed: the status stays 0")


def main(argv):
    return run_modes(__doc__, {"real-window": (real_window, 2), "no-display": (no_display, 1),
                               "command-line": (command_line, 1),
                               "explicit-driver": (explicit_driver, 1),
                               "gone-window": (gone_window, 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
