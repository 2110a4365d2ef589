"""The game in its window on a private X server, as the window tests and the window benchmarks
run it: one run of a program with an environment of its own, its output, its frame log and its
window, and what a test does with it: keys, screenshots, the window's size, the close button,
what is drawn over the frames.
"""

import os
import re
import select
import subprocess
import time

from game_pictures import SIZE, gauge_shown, playfield, same_picture
from pngfile import Picture
from xsession import Failure, base_env, check, find_window, send_close_request, wait_until

# How long any one thing may take: generous, for a small machine busy with a build. A wait
# ends as soon as what it waits for is there.
WAIT_S = 60


class FrameLog:
    """The log of the frames the game shows, which it writes to the file that
    VORLIMBA_FRAME_LOG names: "show N" as the picture of iteration N goes to the screen, "shown
    N MS" once it is there, and "overlay CARD MS" when what is drawn over the frame changes. A
    screenshot taken while the log ends with "shown N", with no line written meanwhile, is the
    picture of iteration N."""

    def __init__(self, path):
        self.path = path

    def read(self):
        try:
            with open(self.path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def shown_count(self):
        """How many frames the game has shown so far."""
        return sum(1 for line in self.read().split(b"\n") if line.startswith(b"shown "))

    def last_shown(self):
        """The iteration of the last frame the window showed, or None."""
        shown = [line for line in self.read().split(b"\n") if line.startswith(b"shown ")]
        if not shown or shown[-1].split()[1] == b"load":
            return None
        return int(shown[-1].split()[1])

    def overlays(self):
        """What was drawn over the frames, change by change: "paused", "help", "none", ..."""
        return [line.split()[1].decode() for line in self.read().split(b"\n")
                if line.startswith(b"overlay ")]

    def first_shown(self):
        """Iteration: the clock reading of its first "shown" line."""
        shown = {}
        for line in self.read().decode().splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[0] == "shown" and parts[1] != "load":
                shown.setdefault(int(parts[1]), int(parts[2]))
        return shown

    def noted_iterations(self):
        """The iterations whose frames were shown with a note over them ("...+note")."""
        noted, overlay = set(), "none"
        for line in self.read().decode().splitlines():
            words = line.split()
            if words[:1] == ["overlay"]:
                overlay = words[1]
            elif words[:1] == ["shown"] and words[1] != "load" and overlay.endswith("+note"):
                noted.add(int(words[1]))
        return noted


def wait_overlay(game, what, seconds=WAIT_S):
    """Waits until what the frame log last says is drawn over the frames of `game` (a
    GameWindow) is `what`: "paused", "help+note", "none", ...; fails at once if the game ends."""
    wait_until("%s: the overlay '%s'" % (game.name, what), seconds,
               lambda: game.alive() or (game.log.overlays() and game.log.overlays()[-1] == what))


def grab_area(grabber, window, w, h):
    """The window's top-left w x h pixels, as RGB bytes, read by `grabber` (an XClient)."""
    raw = grabber.pixels(window, 0, 0, w, h)
    check(raw is not None, "cannot read the window's pixels")
    return raw


class GameWindow:
    """One run of `game` (with `args`) in a window on `xvfb`, named `name` in messages and in
    the files it leaves.

    It runs in base_env(private) with the server's DISPLAY and `extra_env`; what it writes to
    its standard output and error goes to PRIVATE/NAME.out, and its frame log to
    PRIVATE/NAME.frames (none with frame_log=False, for a benchmark that measures the game
    alone). With `grabber`, an XClient on the server, shot() and watch() read the window's
    pixels straight from the server, each picture of a known iteration; screenshot() and
    wait_for() use ImageMagick's import.

    The constructor returns once the window is mapped and has the keyboard focus, and (with
    `settle`) the game has shown two frames since: it has read the focus, so it takes keys. With
    open_window=False it returns at once, and open() does that later."""

    def __init__(self, xvfb, game, private, name, args=(), extra_env=None, grabber=None,
                 frame_log=True, settle=True, open_window=True, cwd=None, preexec_fn=None,
                 keep_pictures=True):
        self.xvfb = xvfb
        self.display = xvfb.display
        self.name = name
        self.grabber = grabber
        self.keep_pictures = keep_pictures  # pictures of what went wrong, in the working folder
        self.env = base_env(private)
        self.env["DISPLAY"] = xvfb.display
        self.env.pop("VORLIMBA_FRAME_LOG", None)
        self.env.update(extra_env or {})
        self.log = None
        if frame_log:
            self.log = FrameLog(self.env.setdefault("VORLIMBA_FRAME_LOG",
                                                    os.path.join(private, name + ".frames")))
        self.size = (SIZE, SIZE)  # the client area, as wait_for_size last saw it
        self.shots = {}  # iteration: the first picture shot() took of it
        self.window = None
        self.output_path = os.path.join(private, name + ".out")
        self.started = time.monotonic()
        with open(self.output_path, "wb") as out:
            self.proc = subprocess.Popen([game] + list(args), env=self.env, cwd=cwd,
                                         stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT, preexec_fn=preexec_fn)
        if open_window:
            self.open(settle)

    def open(self, settle=True):
        """Waits for the window, gives it the keyboard focus and (with `settle`) waits until
        the game has shown two more frames, so that it has read the focus."""
        self.window = find_window(self.env, self.name, self.alive)
        self.tool("xdotool", "windowfocus", "--sync", str(self.window))
        if settle:
            self.wait_for_frames(2)

    # --- The program -------------------------------------------------------------------------

    def output(self):
        """What the game has written to its standard output and error so far."""
        with open(self.output_path, errors="replace") as f:
            return f.read()

    def alive(self):
        """Raises a Failure, with what the game and the X server said, once the game has
        ended."""
        if self.proc.poll() is not None:
            with open(self.xvfb.log.name, errors="replace") as f:
                server_log = f.read()[-1000:]
            raise Failure("%s: the game ended with status %s; it said:\n%s\nXvfb on %s said:\n%s"
                          % (self.name, self.proc.returncode, self.output(), self.display,
                             server_log))

    def tool(self, *args, timeout=20):
        """Runs a program of the X session (xdotool, xprop, import, ...) on the game's display;
        its standard output, as bytes. Fails when it fails."""
        try:
            result = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not answer within %d s" % (args[0], timeout))
        check(result.returncode == 0, "%s failed (%d): %s" % (
            " ".join(args), result.returncode, result.stderr.decode(errors="replace")))
        return result.stdout

    def wait_for_frames(self, count):
        """Waits until the game has shown `count` more frames, by its frame log (bounded)."""
        start = self.log.shown_count()

        def shown():
            self.alive()
            return self.log.shown_count() >= start + count
        wait_until("%s: %d frames shown" % (self.name, count), WAIT_S, shown)

    def close_and_wait(self, within=WAIT_S):
        """Presses the close button; returns (exit status, seconds until the process ended)."""
        sent = time.monotonic()
        send_close_request(self.display, self.window)
        status = self.wait_end(within)
        return status, time.monotonic() - sent

    def close(self):
        """Presses the close button: the game must end with exit status 0."""
        status, _ = self.close_and_wait()
        check(status == 0, "%s: exit status %d after the close request; it said:\n%s"
              % (self.name, status, self.output()))

    def wait_end(self, within):
        """Waits at most `within` seconds for the game to end; its exit status."""
        # Watched through a process descriptor, so the moment of its end is seen at once.
        pidfd = os.pidfd_open(self.proc.pid)
        try:
            ended, _, _ = select.select([pidfd], [], [], within)
        finally:
            os.close(pidfd)
        check(ended, "%s: the game was still running %d s later" % (self.name, within))
        return self.proc.wait(timeout=WAIT_S)

    def stop(self):
        """Ends the game if it still runs."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    # --- Keys --------------------------------------------------------------------------------

    def key(self, action, key):
        """xdotool's `action` (keydown, keyup or key) of `key` ("Return", "space") for the
        window."""
        self.tool("xdotool", action, "--window", str(self.window), key)

    def press(self, *combos):
        """Types key combinations into the focused window (xdotool's names: ctrl+equal)."""
        for combo in combos:
            self.tool("xdotool", "key", "--clearmodifiers", combo)

    def hold(self, keys, seconds):
        """Holds `keys` down together for `seconds`, then lets go of them in reverse order."""
        for k in keys:
            self.tool("xdotool", "keydown", k)
        try:
            time.sleep(seconds)
        finally:
            for k in reversed(keys):
                self.tool("xdotool", "keyup", k)

    # --- The window's size -------------------------------------------------------------------

    def geometry(self):
        """The client area's (x, y, width, height) on the screen."""
        info = self.tool("xwininfo", "-id", str(self.window)).decode()
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|"
                                 r"Height):\s+(-?\d+)", info, re.M))
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def wait_for_size(self, width, height, seconds=WAIT_S):
        """Waits until the client area is width x height; its geometry()."""
        last = [None]

        def sized():
            self.alive()
            last[0] = self.geometry()
            return last[0][2:] == (width, height)
        try:
            wait_until("%s: a %dx%d client area" % (self.name, width, height), seconds, sized)
        except Failure:
            raise Failure("%s: the client area is %s, not %dx%d" % (self.name, last[0], width,
                                                                    height))
        self.size = (width, height)
        return last[0]

    # --- Screenshots through import ----------------------------------------------------------

    def screenshot(self, root=False):
        """What the client area (of the size wait_for_size last saw, 180 x 180 at first) or,
        with `root`, the whole screen shows, as a Picture."""
        self.alive()
        width, height = (self.xvfb.width, self.xvfb.height) if root else self.size
        raw = self.tool("import", "-window", "root" if root else str(self.window), "-depth",
                        "8", "rgb:-")
        return Picture(raw, "screenshot of %s" % self.name, width, height)

    def wait_for(self, what, seconds, test, root=False, interval=0.01):
        """Screenshots until test(picture) is true; returns that picture. Bounded; the last
        screenshot is left as a PNG file."""
        deadline = time.monotonic() + seconds
        while True:
            picture = self.screenshot(root)
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                path = "%s-%s.png" % (self.name, what.replace(" ", "-"))
                if self.keep_pictures:
                    picture.save(path)
                raise Failure("%s: no %s within %.1f s%s" % (
                    self.name, what, seconds,
                    "; the last screenshot is %s" % path if self.keep_pictures else ""))
            time.sleep(interval)

    def wait_for_picture(self, what, want, root=False, seconds=WAIT_S):
        """Screenshots until one is the picture `want`; else fails as same_picture does."""
        shot = [None]

        def shown():
            shot[0] = self.screenshot(root)
            return shot[0] == want
        try:
            wait_until("%s: %s" % (self.name, what), seconds, shown, interval=0.1)
        except Failure:
            same_picture("%s-%s" % (self.name, what.replace(" ", "-")), shot[0], want, what)
            raise

    # --- Screenshots of known iterations, through the grabber ---------------------------------

    def shot(self):
        """(iteration, picture) of the window's pixels read between two reads of an unchanged
        frame log that ends with a shown frame; None when a frame changed meanwhile. The first
        picture of each iteration is kept in `shots`."""
        before = self.log.read()
        if not before.endswith(b"\n"):
            return None
        last = before[before.rfind(b"\n", 0, len(before) - 1) + 1:-1].split()
        if len(last) != 3 or last[0] != b"shown" or last[1] == b"load":
            return None
        picture = self.grabber.picture(self.window, what="screenshot")
        if picture is None or self.log.read() != before:
            return None
        iteration = int(last[1])
        self.shots.setdefault(iteration, picture)
        return iteration, picture

    def watch(self, seconds, until=None):
        """Takes shot()s for `seconds`, or until until(iteration, picture) is true (then fails
        if it never is); returns the last (iteration, picture) taken."""
        deadline = time.monotonic() + seconds
        last = None
        while time.monotonic() < deadline and self.proc.poll() is None:
            taken = self.shot()
            if taken is not None:
                last = taken
                if until is not None and until(*taken):
                    return taken
            time.sleep(0.005)
        if until is not None:
            raise Failure("%s: waited %.1f s in vain (the last frame shown: %s)"
                          % (self.name, seconds, self.log.last_shown()))
        return last

    # --- A game started ----------------------------------------------------------------------

    def look_for(self, what, seconds, test):
        """The first picture for which test(picture) is true: shot()s with a grabber, else
        screenshots."""
        if self.grabber is not None:
            return self.watch(seconds, until=lambda i, p: test(p))[1]
        return self.wait_for(what, seconds, test)

    def start_game(self, title=None):
        """Holds Return on the title screen until the game leaves it; returns the first
        picture that is not the title. `title` is the title's picture (the window must show it
        first); by default the first picture the window shows. A Return that is only tapped
        starts nothing, and one pressed before the game has read the focus is rightly missed,
        so it is held again, up to five times."""
        if title is None:
            title = self.look_for("title screen", WAIT_S, lambda p: any(p.raw))
        else:
            self.look_for("title screen", WAIT_S, lambda p: p.raw == title.raw)
        for _ in range(5):
            self.key("keydown", "Return")
            try:
                return self.look_for("start", 5.0, lambda p: p.raw != title.raw)
            except Failure:
                continue  # held again, in case the game missed it
            finally:
                self.key("keyup", "Return")
        raise Failure("%s: holding Return never left the title screen" % self.name)

    def start_play(self, seconds=WAIT_S):
        """start_game(), then waits for play: the energy gauge shows, after the stage card;
        returns the first picture of play."""
        self.start_game()
        return self.look_for("play", seconds, lambda p: gauge_shown(playfield(p)))

    def fire_and_move(self, fire, left, between, right, after):
        """Plays with Space held from the start: after `fire` seconds Left is held for `left`,
        after `between` more Right for `right`, and `after` seconds later Space is let go. The
        frames are watched (shot()) all the while, and for 0.3 s after."""
        self.key("keydown", "space")
        self.watch(fire)
        for key, held, then in (("Left", left, between), ("Right", right, after)):
            self.key("keydown", key)
            self.watch(held)
            self.key("keyup", key)
            self.watch(then)
        self.key("keyup", "space")
        self.watch(0.3)
