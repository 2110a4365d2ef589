#!/usr/bin/env python3
"""The Windows programs, run under Wine on a private X server (Xvfb) with openbox managing it.

    wine_test.py package GAME_EXE SIM_EXE ZIP
        the programs ask for nothing but Windows' own DLLs, have no link time stamp, and are a
        GUI program (the game) and a console one (the simulator); the players' zip holds one
        folder: the game, README.txt, LICENSE.txt and FONT-LICENSE.txt at its top, and the
        simulator in its tools folder, the text with CRLF line ends, every entry dated from
        the last commit, and made again it is the same bytes
    wine_test.py prefix PREFIX
        makes the Wine prefix the other cases share (wineboot), in the folder PREFIX
    wine_test.py remove-prefix PREFIX
        ends the prefix's Wine processes and removes the folder
    wine_test.py simulator PREFIX SIM_EXE VORLIMBA_SIM GOLDEN_DIR
        vorlimba-sim.exe gives the same traces, byte for byte, and the same pictures as the
        Linux simulator on every golden script
    wine_test.py play PREFIX VORLIMBA_EXE VORLIMBA_SIM
        the window (caption "Vorlimba", icon, a 180 x 180 client area); a game played under
        --record with real key events: Return held starts it, Right and Left move the cannon,
        Space fires; F12 saves a screenshot in the user's Pictures\\Vorlimba, and F9 a clip;
        losing the focus lets go of a held key and pauses the game, darkened, until P; closing
        the window through the window manager ends the program with status 0 within a second. The Linux
        simulator replays the recording, and the window's screenshots of the title, the
        stage-1 card and play equal its frames at the same iterations (told by the frame log),
        as does the screenshot file; the clip's frames, decoded by PIL, are the simulator's
        pictures of the iterations shown up to F9, and last no more than 20 s. The game is kept
        in %APPDATA%\\Vorlimba\\runs, the recording's lines but its close, and `--replay last`
        shows it again, the simulator's frames
    wine_test.py menu PREFIX VORLIMBA_EXE VORLIMBA_SIM
        a game under --record paused with P: the menu over the frame, darkened; Volume up (kept
        in the settings file with CRLF), Size to x2 and back, Full screen on and off, Keys (the
        help card, closed back to the menu), Resume; then Escape, Full screen on and Quit, which
        ends the program with status 0. The recording holds no key the menu took, and the
        Linux simulator's replay of it draws every frame the window showed
    wine_test.py options PREFIX VORLIMBA_EXE
        --help, --version and a bad option reach the output; --scale 3 opens a 540 x 540 client
        area; the keypad's Enter starts a game, whose sound reaches the sound device; Ctrl+Minus
        writes the settings file in the prefix's %APPDATA%\\Vorlimba with CRLF line ends,
        removing a killed save's new file, not a new one nor the player's backup, and the next
        start opens at the saved size; F11 covers the whole screen, and Alt+Return comes back
        without starting a game; a read-only settings file with a byte-order mark is read and
        left as it is, with one warning; with no settings, the window opens at 720 x 720 on the
        1280 x 1024 screen (at most three quarters of the work area), and at 900 x 900 on a
        480-dpi desktop; without a sound driver or device the program says so in one line of
        plain words and plays on

Each case starts the prefix's Wine processes afresh and ends them when it is done, so the next
case's programs meet no Wine process left on another X server. Every wait is bounded; pictures
of what went wrong are left in the working directory.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from game_pictures import (CARD_TEXT, SIZE, cannon_left, compare_shots,  # noqa: E402
                           gauge_shown, not_darkened, scene, shot_above, simulate)
from game_window import GameWindow, wait_overlay  # noqa: E402
from pngfile import read_gif, read_png  # noqa: E402
from xsession import (SCREEN_H, SCREEN_W, Failure, ServerHold, XClient, Xvfb,  # noqa: E402
                      check, need_tools, run_modes, start_openbox, wait_until)

CLOSE_WITHIN_S = 1.0


# --- Wine ------------------------------------------------------------------------------------

def use_prefix(prefix):
    """Every program this test starts, Wine's among them, runs in `prefix`, quietly, and never
    offers to install Wine's Mono or Gecko. Its home is a folder in the prefix: the prefix's
    Pictures, Documents, ... link to the home Wine was set up from, and its menu entries go
    there, so nothing lands in the user's own."""
    os.environ["WINEPREFIX"] = os.path.abspath(prefix)
    home = os.path.join(os.environ["WINEPREFIX"], "home")
    os.makedirs(home, exist_ok=True)
    os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                      XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                      XDG_CACHE_HOME=os.path.join(home, ".cache"))
    os.environ["WINEDEBUG"] = "-all"
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    # Wine's own dialogs say nothing in a language the test does not read.
    os.environ["LC_ALL"] = "C.UTF-8"


def wineserver(*args, timeout=60):
    subprocess.run(["wineserver"] + list(args), capture_output=True, timeout=timeout)


def make_prefix(prefix):
    need_tools("wine", "wineboot", "wineserver")
    shutil.rmtree(prefix, ignore_errors=True)
    use_prefix(prefix)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    started = time.monotonic()
    result = subprocess.run(["wineboot", "-i"], env=env, capture_output=True, text=True,
                            timeout=300)
    check(result.returncode == 0, "wineboot -i failed (%d): %s" % (result.returncode,
                                                                 result.stderr[-2000:]))
    wineserver("-w", timeout=300)  # the prefix is whole once its server has written it out
    check(os.path.isfile(os.path.join(prefix, "system.reg")),
          "wineboot made no registry in %s" % prefix)
    print("the Wine prefix %s made in %.1f s" % (prefix, time.monotonic() - started))


def remove_prefix(prefix):
    use_prefix(prefix)
    wineserver("-k")
    shutil.rmtree(prefix, ignore_errors=True)
    check(not os.path.exists(prefix), "%s could not be removed" % prefix)


def user_folder(prefix, *path):
    """A folder of the prefix's one user (not Public's)."""
    found = [folder for folder in glob.glob(os.path.join(prefix, "drive_c", "users", "*"))
             if os.path.basename(folder) != "Public"]
    check(len(found) == 1, "no single user in the prefix: %s" % found)
    return os.path.join(found[0], *path)


def app_data(prefix):
    """%APPDATA% of the prefix's one user."""
    return user_folder(prefix, "AppData", "Roaming")


def run_wine(exe, *args, timeout=60):
    result = subprocess.run(["wine", exe] + list(args), capture_output=True, timeout=timeout,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout, result.stderr


# --- The cases ---------------------------------------------------------------------------------

def golden_settings(path):
    """The simulator's arguments a golden script's header comments ask for."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#\s*(iterations|clock-start):\s*(\S+)\s*$", line)
            if m:
                found[m.group(1)] = m.group(2)
    check("iterations" in found, "%s: no '# iterations: N' line" % path)
    args = ["--iterations", found["iterations"]]
    if "clock-start" in found:
        args += ["--clock-start", found["clock-start"]]
    return args


def simulator(prefix, sim_exe, sim, golden):
    use_prefix(prefix)
    scripts = sorted(glob.glob(os.path.join(golden, "*.keys")))
    check(scripts, "no golden scripts in %s" % golden)
    try:
        with tempfile.TemporaryDirectory(prefix="vorlimba-wine-sim-") as work:
            for script in scripts:
                name = os.path.splitext(os.path.basename(script))[0]
                outputs = {}
                for who, command in (("linux", [sim]), ("windows", ["wine", sim_exe])):
                    pictures = os.path.join(work, who + "-" + name)
                    clip = pictures + ".gif"
                    # The trace on standard output (which Windows could have turned to CRLF)
                    # and the pictures into a folder, both as a player would ask; and the clip.
                    result = subprocess.run(
                        command + ["--script", script, "--trace", "-", "--png", pictures,
                                   "--png-every", "25", "--gif", clip, "--gif-scale", "2"]
                        + golden_settings(script),
                        capture_output=True, timeout=300, stdin=subprocess.DEVNULL)
                    check(result.returncode == 0, "%s: the %s simulator ended with %d: %s"
                          % (name, who, result.returncode, result.stderr[-1000:]))
                    files = {}
                    for path in sorted(glob.glob(os.path.join(pictures, "*.png"))):
                        with open(path, "rb") as f:
                            files[os.path.basename(path)] = f.read()
                    with open(clip, "rb") as f:
                        files["clip.gif"] = f.read()
                    outputs[who] = (result.stdout, files)
                (linux_trace, linux_png), (win_trace, win_png) = (outputs["linux"],
                                                                  outputs["windows"])
                check(linux_trace and b"\r" not in win_trace,
                      "%s: the Windows trace has carriage returns" % name)
                if win_trace != linux_trace:
                    for number, (a, b) in enumerate(zip(win_trace.split(b"\n"),
                                                        linux_trace.split(b"\n"))):
                        if a != b:
                            raise Failure("%s: the traces differ first in line %d:\n  windows: "
                                          "%s\n  linux:   %s" % (name, number + 1, a[:300],
                                                                 b[:300]))
                    raise Failure("%s: the Windows trace has %d bytes, the Linux one %d"
                                  % (name, len(win_trace), len(linux_trace)))
                check(linux_png and sorted(win_png) == sorted(linux_png),
                      "%s: the pictures are %s under Windows, %s under Linux"
                      % (name, sorted(win_png), sorted(linux_png)))
                differing = [p for p in linux_png if win_png[p] != linux_png[p]]
                check(not differing, "%s: these pictures differ: %s" % (name, differing))
                print("%s: %d trace lines and %d pictures, the same bytes under Windows"
                      % (name, linux_trace.count(b"\n"), len(linux_png)))
            # Paths outside the system's old code page reach the program whole, as they reach
            # the game: a script and a trace named in Japanese.
            script = os.path.join(work, "\u65e5\u672c.keys")
            shutil.copyfile(scripts[0], script)
            trace = os.path.join(work, "\u8ecc\u8de1.jsonl")
            status, _, err = run_wine(sim_exe, "--script", script, "--trace", trace,
                                      *golden_settings(scripts[0]), timeout=300)
            check(status == 0, "a script named %r: exit %d: %s" % (script, status, err[-500:]))
            expected = subprocess.run([sim, "--script", scripts[0], "--trace", "-"] +
                                      golden_settings(scripts[0]), capture_output=True,
                                      timeout=300).stdout
            with open(trace, "rb") as f:
                check(f.read() == expected, "the trace written to %r is not the script's" % trace)
            print("a script and a trace with Japanese names: read and written whole")
    finally:
        wineserver("-k")


class WineGame(GameWindow):
    """The Windows game under Wine, in its window on `xvfb`, with its frame log; it says when
    it has read the focus by taking the first key (start_with)."""

    def __init__(self, xvfb, grabber, exe, private, name, args=(), extra_env=None):
        super().__init__(xvfb, "wine", private, name, [exe] + list(args), extra_env,
                         grabber=grabber, settle=False)

    def client_size(self):
        """The client area's width and height."""
        return self.geometry()[2:]

    def start_with(self, key):
        """Holds `key` on the title until the game leaves it. A window that has not yet taken
        the keyboard focus misses the first press, so the key is pressed again."""
        first = self.watch(15, until=lambda i, p: any(p.raw))[0]  # the title, once drawn
        title = self.watch(10, until=lambda i, p: i >= first + 3)[1]
        for _ in range(5):
            self.key("keydown", key)
            try:
                self.watch(2.0, until=lambda i, p: p.raw != title.raw)
                return
            except Failure:
                continue
            finally:
                self.key("keyup", key)
        raise Failure("%s: holding %s never left the title screen" % (self.name, key))

    def close_and_wait(self, within=5):
        """Closes the window as the window manager's close button does, and waits at most
        `within` seconds for the program to end; its exit status and how long it took."""
        sent = time.monotonic()
        self.tool("wmctrl", "-i", "-c", hex(self.window))
        status = self.wait_end(within)
        return status, time.monotonic() - sent

    def close(self):
        """Closes the window as the window manager's close button does: the program must end
        with exit status 0 within 5 s."""
        status, _ = self.close_and_wait()
        check(status == 0, "%s: exit status %d after the close; it said:\n%s"
              % (self.name, status, self.output()))


def cannon_x(picture):
    return cannon_left(picture.raw[170 * SIZE * 3:], 170)


def on_wine_server(name, case, *args, width=SCREEN_W, height=SCREEN_H):
    """Runs case(xvfb, grabber, private, *args) on a private X server with a width x height
    screen and openbox managing it, `grabber` an XClient on it and `private` a folder of its
    own; then ends the prefix's Wine processes, openbox and the server. The server's log is
    xvfb-wine-NAME.log in the working directory."""
    with tempfile.TemporaryDirectory(prefix="vorlimba-wine-%s-" % name) as private:
        xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb-wine-%s.log" % name), width, height)
        wm = None
        try:
            with ServerHold(xvfb.display):
                wm, wm_log = start_openbox(xvfb, private)
                grabber = XClient(xvfb.display)
                try:
                    case(xvfb, grabber, private, *args)
                finally:
                    grabber.close()
                    wm_log.close()
        finally:
            if wm is not None and wm.poll() is None:
                wm.kill()
                wm.wait()
            wineserver("-k")
            xvfb.stop()


def play(prefix, exe, sim):
    use_prefix(prefix)
    need_tools("Xvfb", "xdotool", "xprop", "xwininfo", "wmctrl", "xmessage", "openbox")
    on_wine_server("play", played, exe, sim)


def forget_settings(prefix):
    """No settings file in the prefix: the window opens at the desktop's scale."""
    path = os.path.join(app_data(prefix), "Vorlimba", "settings.ini")
    if os.path.exists(path):
        os.remove(path)
    return path


def played(xvfb, grabber, private, exe, sim):
    forget_settings(os.environ["WINEPREFIX"])
    runs = os.path.join(app_data(os.environ["WINEPREFIX"]), "Vorlimba", "runs")
    shutil.rmtree(runs, ignore_errors=True)
    recording = os.path.join(private, "game.keys")
    g = WineGame(xvfb, grabber, exe, private, "wine-play", ["--record", recording])
    other = None
    try:
        props = g.tool("xprop", "-id", str(g.window), "_NET_WM_NAME", "WM_NAME",
                       "_NET_WM_ICON").decode(errors="replace")
        check('"Vorlimba"' in props, 'the caption is not "Vorlimba":\n%s' % props[:500])
        check("Icon (32 x 32)" in props and "Icon (16 x 16)" in props,
              "the window has no 32 x 32 and 16 x 16 icons:\n%s" % props[:300])
        check(g.client_size() == (SIZE, SIZE), "the client area is %dx%d, not %dx%d"
              % (*g.client_size(), SIZE, SIZE))

        g.start_with("Return")
        g.watch(10, until=lambda i, p: gauge_shown(p))  # the card, then play

        def frames_on(n):
            """A screenshot of a frame at least n iterations after the last one seen."""
            last = max(g.shots) if g.shots else -1
            return g.watch(10, until=lambda i, p: i >= last + n)[1]

        def moved(key, sign):
            """Holds `key` until the cannon has moved two steps; where it went from and to."""
            before = cannon_x(frames_on(1))
            check(before is not None, "no cannon in play")
            g.key("keydown", key)
            try:
                g.watch(5, until=lambda i, p: cannon_x(p) is not None and
                        (cannon_x(p) - before) * sign >= 10)
            finally:
                g.key("keyup", key)
            return before, cannon_x(frames_on(3))

        right = moved("Right", 1)
        left = moved("Left", -1)
        # Space held fires: a shot rises from 5 pixels right of the cannon's left edge.
        column = cannon_x(frames_on(1)) + 5
        g.key("keydown", "space")
        try:
            g.watch(5, until=lambda i, p: shot_above(p, column))
        finally:
            g.key("keyup", "space")

        # Right held while another window takes the focus: the game lets go of it at once and
        # pauses, the frame darkened under the pause card; coming back does not go on, P does.
        g.key("keydown", "Right")
        g.watch(5, until=lambda i, p: cannon_x(p) is not None and cannon_x(p) > left[1])
        other = subprocess.Popen(["xmessage", "-name", "focus-thief", "another window"],
                                 env=g.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)

        def other_window():
            code = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                   "focus-thief"], env=g.env, capture_output=True, text=True,
                                  timeout=10)
            return code.stdout.split() if code.returncode == 0 else None
        thief = wait_until("the other window", 10, other_window)[0]
        g.tool("xdotool", "windowactivate", "--sync", thief)
        last_play = g.shots[max(g.shots)]

        def darkened():
            picture = grabber.picture(g.window, what="the paused window")
            return picture is not None and sum(picture.raw) < sum(last_play.raw) * 0.9
        wait_until("the pause card", 10, darkened)
        paused_at = g.log.last_shown()
        subprocess.run(["xdotool", "keyup", "Right"], env=g.env, timeout=10)
        other.kill()
        other.wait()
        g.tool("xdotool", "windowactivate", "--sync", str(g.window))
        wait_until("the focus back", 10, lambda: g.tool(
            "xdotool", "getwindowfocus").decode().strip() == str(g.window))
        check(darkened() and g.log.last_shown() == paused_at,
              "the game went on by itself when the focus came back (iteration %d, now %s)"
              % (paused_at, g.log.last_shown()))
        g.key("key", "p")
        standing = cannon_x(g.watch(10, until=lambda i, p: i > paused_at + 2)[1])
        still = cannon_x(frames_on(5))
        check(standing is not None and standing == still,
              "after the pause, with Right let go elsewhere, the cannon went on from x %s to x %s"
              % (standing, still))

        # F12 saves the frame on screen in the Pictures folder; where it went is written over
        # the frames that follow, which are no longer the simulator's.
        pictures = os.path.join(user_folder(os.environ["WINEPREFIX"], "Pictures"), "Vorlimba")
        shutil.rmtree(pictures, ignore_errors=True)
        before_note = max(g.shots)
        g.key("key", "F12")
        screenshots = wait_until("a screenshot in %s" % pictures, 10, lambda: glob.glob(
            os.path.join(pictures, "vorlimba-*.png")))
        for iteration in [i for i in g.shots if i > before_note]:
            del g.shots[iteration]
        # F9 saves the last 20 s of play beside it, made while the game goes on.
        clip_from = g.log.last_shown()
        g.key("key", "F9")
        clips = wait_until("a clip in %s" % pictures, 30, lambda: glob.glob(
            os.path.join(pictures, "vorlimba-*.gif")))
        clip_to = g.log.last_shown()

        status, took = g.close_and_wait()
        check(status == 0, "exit status %d after the close:\n%s" % (status, g.output()))
        check(took <= CLOSE_WITHIN_S, "the program took %.0f ms to end after the close"
              % (took * 1000))
        last_shown = g.log.last_shown()
    finally:
        if other is not None and other.poll() is None:
            other.kill()
            other.wait()
        g.stop()

    # The recording: a Right up where the focus went, and the close at its end.
    with open(recording, encoding="utf-8") as f:
        lines = f.read().splitlines()
    events = [line for line in lines if line and not line.startswith("#")]
    check(events[0] == "0 recording" and events[-1].endswith(" close"),
          "the recording does not run from '0 recording' to a close: %s ... %s"
          % (events[:2], events[-2:]))
    check(not any("\r" in line for line in lines), "the recording has CRLF line ends")
    # The Linux simulator replays it to the close; the window's frames are its frames.
    frames, _ = simulate(sim, recording, private, 10 ** 6)
    close_iteration = int(events[-1].split()[0])
    check(frames[-1]["i"] == close_iteration - 1 == last_shown,
          "the replay ended at iteration %d, the window's last frame was %s, the close came "
          "at the pump of iteration %d" % (frames[-1]["i"], last_shown, close_iteration - 1))
    for what in ("title", "card", "play"):
        check([i for i in g.shots if scene(frames[i]) == what],
              "no screenshot of the %s to compare" % what)
    check(any(f["PlayerShots"][s][0] != 0 for f in frames for s in range(len(f["PlayerShots"]))),
          "the replayed game fired no shot")
    _, pictures = simulate(sim, recording, private, 10 ** 6, g.shots)
    compare_shots("wine-play", g.shots, pictures)
    # The screenshot is a frame of the game, as the simulator draws it, and nothing over it.
    check(len(screenshots) == 1, "F12 saved %s" % screenshots)
    check(os.path.realpath(screenshots[0]).startswith(os.environ["WINEPREFIX"] + os.sep),
          "the screenshot %s is outside the prefix" % os.path.realpath(screenshots[0]))
    shot = read_png(screenshots[0], SIZE)
    _, every = simulate(sim, recording, private, 10 ** 6, range(close_iteration))
    check(any(shot.raw == picture.raw for picture in every.values()),
          "the screenshot %s is no frame of the game" % screenshots[0])
    # The clip: the simulator's pictures of the iterations up to F9, equal ones merged.
    check(len(clips) == 1, "F9 saved %s" % clips)
    frames, size, loop = read_gif(clips[0])
    check(size == (SIZE, SIZE) and loop == 0, "the clip is %dx%d, looping %s" % (*size, loop))
    clip = [picture.raw for picture, _ in frames]
    centiseconds = sum(ms // 10 for _, ms in frames)
    check(centiseconds <= 2000, "the clip lasts %d/100 s" % centiseconds)

    def grouped(first, last):
        out = []
        for i in range(first, last + 1):
            if not out or out[-1] != every[i].raw:
                out.append(every[i].raw)
        return out
    check(any(grouped(first, last) == clip for last in range(clip_from, clip_to + 1)
              for first in range(last + 1)),
          "the clip's %d frames are not the simulator's pictures of the iterations up to F9 "
          "(iteration %d to %d)" % (len(clip), clip_from, clip_to))
    print("window 180x180 \"Vorlimba\" with its icons; Right moved the cannon %d -> %d, Left "
          "%d -> %d, Space fired; focus loss let go of Right; closed with status 0 in %.0f ms; "
          "%d screenshots of the title, card and play equal the Linux simulator's replay of "
          "the recording (%d iterations); F9's clip, %d pictures over %.2f s, is the "
          "simulator's pictures up to it"
          % (*right, *left, took * 1000, len(g.shots), close_iteration, len(clip),
             centiseconds / 100))

    # The game is kept in %APPDATA%\Vorlimba\runs too: the same lines but the close.
    kept = sorted(os.listdir(runs)) if os.path.isdir(runs) else []
    check(len(kept) == 1 and re.fullmatch(r"vorlimba-\d{8}-\d{6}\.keys", kept[0]),
          "%s holds %s, not the game played" % (runs, kept))
    with open(os.path.join(runs, kept[0]), "rb") as f:
        kept_lines = f.read().decode().split("\n")
    check(not any("\r" in line for line in kept_lines), "the kept run has CRLF line ends")
    check([line for line in kept_lines if line and not line.startswith("#")] == events[:-1],
          "the kept run is not the recording without its close")
    # And --replay last shows it again: the simulator's frames, up to its last line.
    last_line = int(events[-2].split()[0])
    r = WineGame(xvfb, grabber, exe, private, "wine-replay-last", ["--replay", "last"])
    try:
        r.watch(30, until=lambda i, p: i >= last_line)
        status, _ = r.close_and_wait()
        check(status == 0, "--replay last: exit status %d:\n%s" % (status, r.output()))
    finally:
        r.stop()
    shots = {i: p for i, p in r.shots.items() if i <= last_line}
    check(len(shots) > 20, "--replay last: only %d frames of the run were seen" % len(shots))
    _, pictures = simulate(sim, os.path.join(runs, kept[0]), private, last_line + 1, shots)
    compare_shots("wine-replay-last", shots, pictures)
    check(sorted(os.listdir(runs)) == kept, "--replay last kept a game of its own")
    print("the game kept as %%APPDATA%%\\Vorlimba\\runs\\%s; --replay last showed it: %d "
          "frames equal the simulator's" % (kept[0], len(shots)))


def options(prefix, exe):
    use_prefix(prefix)
    need_tools("Xvfb", "xdotool", "xwininfo", "openbox")
    # What the program says goes to the output it was started with.
    code, out, err = run_wine(exe, "--version")
    check(code == 0 and re.fullmatch(rb"vorlimba \d+\.\d+\.\d+\r?\n", out),
          "--version: status %d, said %r %r" % (code, out, err))
    code, out, err = run_wine(exe, "--help")
    check(code == 0 and out.startswith(b"usage: vorlimba") and b"--scale N" in out,
          "--help: status %d, said %r" % (code, out[:200]))
    code, out, err = run_wine(exe, "--scale", "zero")
    check(code == 2 and err.startswith(b"vorlimba: --scale needs a whole number") and
          err.count(b"\n") == 1, "--scale zero: status %d, said %r" % (code, err))

    settings = forget_settings(prefix)
    # Beside it, a file of the player's named as a backup would be, the new file of a save that
    # was killed half-way an hour ago, which the next save removes, and one written just now,
    # as by a save still under way, which it leaves.
    folder = os.path.dirname(settings)
    os.makedirs(folder, exist_ok=True)
    backup, leftover, recent = (os.path.join(folder, name) for name in (
        ".settings.ini.bak", ".settings.ini.vorlimba-save-a1B2c3",
        ".settings.ini.vorlimba-save-d4E5f6"))
    for path in (backup, leftover, recent):
        with open(path, "wb") as f:
            f.write(b"[window]\r\nscale = 9\r\n")
    an_hour_ago = time.time() - 3600
    os.utime(leftover, (an_hour_ago, an_hour_ago))
    try:
        # A screen big enough for a 540 x 540 window and its frame.
        on_wine_server("options", options_in_window, exe, settings, (backup, leftover, recent),
                       width=1280, height=1024)
    finally:
        forget_settings(prefix)
        for path in (backup, leftover, recent):
            if os.path.exists(path):
                os.remove(path)
    print("--help, --version and a bad --scale reach the output; --scale 3 gave 540x540; the "
          "keypad's Enter started a game, heard on the sound device; Ctrl+Minus gave 360x360 "
          "and %s with CRLF line ends (a killed save's file removed, a new one and the "
          "player's backup kept), where the next start found it; F11 covered the screen, Alt+Return came back "
          "and started no game; a read-only file with a byte-order mark was read and left as "
          "it was, with one warning; no settings opened at 720x720, 480 dpi at 900x900; "
          "without a sound driver or device, one line in plain words"
          % os.path.relpath(settings, prefix))


def options_in_window(xvfb, grabber, private, exe, settings, saves):
    """The options' cases in the window: the settings file `settings` with the files `saves`
    beside it (the player's backup, a killed save's file, a save still under way)."""
    backup, leftover, recent = saves
    folder = os.path.dirname(settings)
    # The sound goes to a file: ALSA's file plugin in front of its null device, which is where
    # Wine's sound ends up.
    sound = os.path.join(private, "sound.raw")
    alsa = os.path.join(private, "asound.conf")
    with open(alsa, "w") as f:
        f.write('pcm.nothing { type null }\n'
                'pcm.!default { type file slave.pcm "nothing" file "%s" format "raw" }\n'
                % sound)
    os.environ["ALSA_CONFIG_PATH"] = alsa
    g = WineGame(xvfb, grabber, exe, private, "wine-scale", ["--scale", "3"])
    try:
        check(g.client_size() == (3 * SIZE, 3 * SIZE), "--scale 3: the client "
              "area is %dx%d, not %dx%d" % (*g.client_size(), 3 * SIZE, 3 * SIZE))
        check(not os.path.exists(settings),
              "--scale alone wrote the settings file")
        g.start_with("KP_Enter")

        # The stage's opening notes reach the sound device.
        def heard():
            if not os.path.exists(sound):
                return False
            with open(sound, "rb") as f:
                return any(f.read())
        wait_until("the game's sound in %s" % sound, 10, heard)
        # Ctrl+Minus: one size smaller, and the choice saved.
        g.tool("xdotool", "key", "--clearmodifiers", "ctrl+minus")
        wait_until("the window at 360 x 360", 10,
                   lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
        wait_until("the settings file", 10, lambda: os.path.exists(settings))
        g.close()
    finally:
        g.stop()
    with open(settings, "rb") as f:
        saved = f.read()
    check(b"scale = 2\r\n" in saved, "the settings file says:\n%r" % saved)
    check(saved.count(b"\n") == saved.count(b"\r\n"),
          "a new settings file has lines that do not end with CRLF:\n%r" % saved)
    check(os.path.exists(backup) and not os.path.exists(leftover) and
          os.path.exists(recent),
          "the save left %s: the player's backup, a killed save's file and a "
          "new one should be kept, removed and kept"
          % sorted(os.listdir(folder)))
    # The next start opens at the saved size; F11 makes it a window over the whole screen, and
    # back.
    g = WineGame(xvfb, grabber, exe, private, "wine-saved")
    try:
        wait_until("the window at its saved size", 10,
                   lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
        g.tool("xdotool", "key", "--clearmodifiers", "F11")
        wait_until("the window over the whole screen", 10,
                   lambda: g.client_size() == (xvfb.width, xvfb.height))
        wait_until("full screen saved", 10, lambda: b"fullscreen = true" in
                   open(settings, "rb").read())
        # Alt+Return does the same, and the title does not see a Return: held down, which on the
        # title would start a game, it starts none.
        g.tool("xdotool", "keydown", "--clearmodifiers", "alt+Return")
        try:
            wait_until("the window back at its size", 10,
                       lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
            title = g.watch(15, until=lambda i, p: any(p.raw))
            shown = g.watch(15, until=lambda i, p: i >= title[0] + 3)
        finally:
            g.tool("xdotool", "keyup", "alt+Return")
        check(shown[1].raw == title[1].raw,
              "Alt+Return held left the title screen")
        g.close()
    finally:
        g.stop()
    with open(settings, "rb") as f:
        saved = f.read()
    check(saved.count(b"\n") == saved.count(b"\r\n"),
          "the rewritten settings file lost its CRLF line ends:\n%r" % saved)

    # A file as Notepad saves it (a byte-order mark, CRLF), edited by hand and made read-only: read
    # as written, and left as it is, with one warning.
    mine = b"\xef\xbb\xbf# mine\r\n[Window]\r\nScale = 2 # two\r\n"
    with open(settings, "wb") as f:
        f.write(mine)
    os.chmod(settings, 0o444)
    g = WineGame(xvfb, grabber, exe, private, "wine-read-only")
    try:
        wait_until("the window at the hand-written size", 10,
                   lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
        g.tool("xdotool", "key", "--clearmodifiers", "ctrl+minus")
        wait_until("the window at 180 x 180", 10,
                   lambda: g.client_size() == (SIZE, SIZE))
        g.tool("xdotool", "key", "--clearmodifiers", "ctrl+plus")
        wait_until("the window back at 360 x 360", 10,
                   lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
        g.close()
    finally:
        g.stop()
        os.chmod(settings, 0o644)
    with open(settings, "rb") as f:
        check(f.read() == mine, "a read-only settings file was replaced")
    lines = [line for line in g.output().splitlines()
             if line.startswith("vorlimba:")]
    check(len(lines) == 1 and "read-only" in lines[0],
          "a read-only settings file: expected one warning, got:\n%s"
          % g.output())

    # With no settings, the window opens at the largest factor whose window takes at most three
    # quarters of the work area: x4 on 1280 x 1024 (720 and the frame of 768 pixels high).
    def opens_at(name, factor, what):
        """A start with no settings opens at `factor` times the playfield, and closes."""
        g = WineGame(xvfb, grabber, exe, private, name)
        try:
            wait_until(what, 10, lambda: g.client_size() == (factor * SIZE, factor * SIZE))
            g.close()
        finally:
            g.stop()
    forget_settings(os.environ["WINEPREFIX"])
    opens_at("wine-roomy", 4, "the window at 720 x 720")
    check(not os.path.exists(settings),
          "the settings were written though the player changed nothing")
    # Or at the desktop's DPI / 96, when that is larger: five times the playfield at 480 dpi.
    desktop = "HKCU\\Control Panel\\Desktop"
    subprocess.run(["wine", "reg", "add", desktop, "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", "480", "/f"], capture_output=True,
                   timeout=60, check=True)
    try:
        opens_at("wine-dpi", 5, "the window at 480 dpi")
    finally:
        subprocess.run(["wine", "reg", "delete", desktop, "/v", "LogPixels",
                        "/f"], capture_output=True, timeout=60)

    # Without a sound driver, or with one that has no device: one line in plain words, and the game
    # plays.
    no_card = os.path.join(private, "no-card.conf")
    with open(no_card, "w") as f:
        f.write("pcm.!default { type hw card 7 }\n")
    drivers = "winealsa.drv,winepulse.drv,wineoss.drv=d"
    for what, env, reason in (
            ("no driver", {"WINEDLLOVERRIDES": "mscoree,mshtml=;" + drivers},
             "no sound driver is installed"),
            ("no device", {"WINEDLLOVERRIDES": "mscoree,mshtml=;winepulse.drv=d",
                           "ALSA_CONFIG_PATH": no_card},
             "no sound output device was found")):
        g = WineGame(xvfb, grabber, exe, private, "wine-silent", extra_env=env)
        try:
            g.start_with("Return")
            g.close()
        finally:
            g.stop()
        # Wine's own ALSA library may talk of the card it looked for; the program says one line.
        lines = [line for line in g.output().splitlines()
                 if not line.startswith("ALSA lib ")]
        check(lines == ["vorlimba: no sound: " + reason],
              "%s: expected one line 'vorlimba: no sound: %s', got:\n%s"
              % (what, reason, g.output()))


# Windows' own DLLs, which every Windows has: all a program may ask for beside itself.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "winmm.dll",
               "shell32.dll", "ole32.dll", "advapi32.dll"}
GUI, CONSOLE = 2, 3  # IMAGE_SUBSYSTEM_WINDOWS_GUI, IMAGE_SUBSYSTEM_WINDOWS_CUI


def pe_facts(path):
    """(link time stamp, subsystem, the DLLs it imports) of a 64-bit Windows program."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"MZ", "%s is not a Windows program" % path)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    check(data[pe:pe + 4] == b"PE\0\0", "%s has no PE header" % path)
    stamp = int.from_bytes(data[pe + 8:pe + 12], "little")
    optional = pe + 24
    check(data[optional:optional + 2] == b"\x0b\x02", "%s is not a 64-bit program" % path)
    subsystem = int.from_bytes(data[optional + 68:optional + 70], "little")
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True,
                          text=True, timeout=60, check=True).stdout
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
    return stamp, subsystem, dlls


def package(game, sim, zip_path):
    need_tools("x86_64-w64-mingw32-objdump", "git")
    for path, subsystem in ((game, GUI), (sim, CONSOLE)):
        stamp, kind, dlls = pe_facts(path)
        check(stamp == 0, "%s has a link time stamp (%d)" % (path, stamp))
        check(kind == subsystem, "%s is of subsystem %d, not %d" % (path, kind, subsystem))
        check(dlls and dlls <= SYSTEM_DLLS, "%s needs DLLs that Windows does not have: %s"
              % (path, sorted(dlls - SYSTEM_DLLS)))

    import zipfile
    version = re.fullmatch(r"vorlimba-(.+)-windows-x86_64\.zip", os.path.basename(zip_path))
    check(version, "%s is not named vorlimba-VERSION-windows-x86_64.zip" % zip_path)
    folder = "vorlimba-%s/" % version.group(1)
    top = os.path.join(HERE, "..", "..")
    epoch = int(subprocess.run(["git", "-C", top, "log", "-1", "--format=%ct"],
                               capture_output=True, text=True, timeout=60,
                               check=True).stdout)
    when = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(zip_path) as z:
        names = [info.filename for info in z.infolist()]
        check(names == [folder + n for n in ("vorlimba.exe", "README.txt", "LICENSE.txt",
                                             "FONT-LICENSE.txt", "tools/vorlimba-sim.exe")],
              "the zip holds %s" % names)
        for info in z.infolist():
            # A zip's times have two-second steps.
            check(info.date_time[:5] == when[:5] and abs(info.date_time[5] - when[5]) <= 1,
                  "%s is dated %s, not from the last commit (%s)" % (info.filename,
                                                                    info.date_time, when))
        for name, path in (("vorlimba.exe", game), ("tools/vorlimba-sim.exe", sim)):
            with open(path, "rb") as f:
                check(z.read(folder + name) == f.read(), "the zip's %s is not the build's" % name)
        for name in ("README.txt", "LICENSE.txt", "FONT-LICENSE.txt"):
            text = z.read(folder + name)
            check(text and text.count(b"\n") == text.count(b"\r\n"),
                  "%s has line ends other than CRLF" % name)
        readme = z.read(folder + "README.txt").decode("utf-8")
        check(version.group(1) in readme and "Run anyway" in readme and
              "tools\\vorlimba-sim.exe" in readme,
              "README.txt names no version, says nothing of the first start or does not say "
              "where the simulator is")
    # Made again from the same files, the zip is the same bytes.
    with tempfile.TemporaryDirectory(prefix="vorlimba-zip-") as work:
        again = os.path.join(work, os.path.basename(zip_path))
        subprocess.run([sys.executable, os.path.join(top, "packaging", "windows", "make_zip.py"),
                        again, version.group(1), str(epoch), game, sim,
                        os.path.join(top, "packaging", "windows", "README.txt"),
                        os.path.join(top, "LICENSE"),
                        os.path.join(top, "assets", "font", "LICENSE")],
                       check=True, timeout=60)
        with open(again, "rb") as a, open(zip_path, "rb") as b:
            check(a.read() == b.read(), "the zip made again differs from %s" % zip_path)
    print("both programs need only Windows' own DLLs and carry no time stamp; the zip holds "
          "%d entries dated %04d-%02d-%02d %02d:%02d, its text with CRLF, and is made again "
          "byte for byte" % ((len(names),) + when[:5]))


def menu(prefix, exe, sim):
    use_prefix(prefix)
    need_tools("Xvfb", "xdotool", "xwininfo", "openbox")
    on_wine_server("menu", menu_items, exe, sim)


def menu_items(xvfb, grabber, private, exe, sim):
    settings = forget_settings(os.environ["WINEPREFIX"])
    recording = os.path.join(private, "menu.keys")
    g = WineGame(xvfb, grabber, exe, private, "wine-menu", ["--scale", "1", "--record", recording])

    def overlay(what):
        wait_overlay(g, what, 15)

    def setting(key, value):
        def kept():
            try:
                with open(settings, "rb") as f:
                    return re.search(rb"^%s = %s\r$" % (key.encode(), value.encode()), f.read(),
                                     re.M)
            except FileNotFoundError:
                return None
        wait_until("%s = %s in %s" % (key, value, settings), 15, kept)

    try:
        g.start_with("Return")
        g.watch(10, until=lambda i, p: gauge_shown(p))
        g.press("p")
        overlay("paused")
        paused_at = g.log.last_shown()
        time.sleep(0.3)
        paused = grabber.picture(g.window, what="the menu under Wine")
        paused.save("wine-menu.png")
        g.press("Down")
        g.press("Right")
        setting("volume", "80")
        overlay("paused+note")
        g.press("Down")
        g.press("Right")
        wait_until("the window at x2", 15, lambda: g.client_size() == (2 * SIZE, 2 * SIZE))
        setting("scale", "2")
        g.press("Left")
        wait_until("the window at x1", 15, lambda: g.client_size() == (SIZE, SIZE))
        g.press("Down")
        g.press("Return")
        wait_until("full screen", 15, lambda: g.client_size() == (xvfb.width, xvfb.height))
        setting("fullscreen", "true")
        g.press("Return")
        wait_until("the window again", 15, lambda: g.client_size() == (SIZE, SIZE))
        g.press("Down")
        g.press("Return")
        overlay("help")
        g.press("x")
        overlay("paused")
        for _ in range(4):
            g.press("Up")
        g.press("Return")
        overlay("none")
        g.watch(10, until=lambda i, p: i > paused_at + 10)
        # Quit from full screen.
        g.press("Escape")
        overlay("paused")
        for _ in range(3):
            g.press("Down")
        g.press("Right")
        wait_until("full screen", 15, lambda: g.client_size() == (xvfb.width, xvfb.height))
        g.press("Down")
        g.press("Down")
        g.press("Return")
        status = g.wait_end(15)
        check(status == 0, "Quit: exit status %s:\n%s" % (status, g.output()))
    finally:
        g.stop()

    with open(recording, encoding="utf-8") as f:
        events = [line.split() for line in f.read().splitlines()
                  if line and not line.startswith("#")]
    keys = [e for e in events if len(e) == 3 and e[2] in ("down", "up")]
    check(all(e[1] == "Return" for e in keys), "the recording has keys the menu took: %s" % keys)
    check(events[-1][1:] == ["close"], "Quit: the recording ends with %s" % events[-1])
    # Frames shown with the volume's note over them are left out.
    noted = g.log.noted_iterations()
    shots = {i: p for i, p in g.shots.items() if i not in noted}
    check(any(i > paused_at for i in shots), "no frame after the pause to compare")
    frames, pictures = simulate(sim, recording, private, 10 ** 6, set(shots) | {paused_at})
    compare_shots("wine-menu", shots, pictures)
    # The menu: the paused frame darkened, and the menu's text over it.
    wrong = not_darkened(paused, pictures[paused_at])
    check(not wrong and sum(1 for y in range(SIZE) for x in range(SIZE)
                            if paused.at(x, y) in CARD_TEXT) > 300,
          "the menu under Wine is not the frame darkened with the menu's text over it (%d "
          "pixels wrong); see wine-menu.png" % len(wrong))
    before, after = frames[paused_at], frames[paused_at + 1]
    check(after["SecondTicks"] - before["SecondTicks"] <= 1,
          "the pause cost the game ticks (%d -> %d)" % (before["SecondTicks"], after["SecondTicks"]))
    print("under Wine: the menu over the paused frame; Volume 80, Size x2 and back, full screen "
          "and back, kept with CRLF; Keys showed the help card; Quit from full screen ended "
          "with status 0; %d frames equal the Linux simulator's replay" % len(shots))


def main(argv):
    cases = {"package": (package, 3), "prefix": (make_prefix, 1), "remove-prefix": (remove_prefix, 1),
             "simulator": (simulator, 4), "play": (play, 3), "options": (options, 2),
             "menu": (menu, 3)}
    return run_modes(__doc__, cases, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
