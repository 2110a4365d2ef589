#!/usr/bin/env python3
"""A game recorded in the window and replayed exactly: in the simulator and in the window.

    recording_test.py record-and-replay VORLIMBA VORLIMBA_SIM
        plays a game in the window under --record with real key events (xdotool): the title,
        Return held, the stage-1 card, play with Space held and the cannon moving until an
        invader is hit and the timer has ticked in play, then the close button. The simulator
        replays the recording: the window's screenshots equal its frames at the same iterations,
        and the replay ends at the recording's close. Then `vorlimba --replay` shows the
        recording in the window, the keys sent to it ignored: the same frames, and it ends by
        itself where the game was closed.
    recording_test.py replay-goes-live VORLIMBA VORLIMBA_SIM
        a recording without a close: up to its last line the window shows the simulator's
        frames whatever keys it is sent; past it the player's keys move the cannon and the timer
        runs on the clock again. The close button ends a replay at once.
    recording_test.py record-errors VORLIMBA VORLIMBA_SIM
        a recording that cannot be made is one line and exit 2 before any window; one that a
        file size limit stops part of the way is one warning, the game goes on, and the file
        still replays.
    recording_test.py bad-recordings VORLIMBA VORLIMBA_SIM
        a table of files --replay refuses before any window opens: exit 2 and the simulator's
        own error line for the same file, or one line saying it is not a recording.

Which iteration a screenshot shows is read from the frame log the game writes when
VORLIMBA_FRAME_LOG names a file: a screenshot taken while the log ends with "shown N", with no
line written meanwhile, is the picture of iteration N. Needs Xvfb and xdotool. Every wait is
bounded; pictures of what went wrong are left in the working directory.
"""

import os
import re
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import (cannon_columns, bar_length, compare_shots, scene,  # noqa: E402
                           simulate)
from game_window import WAIT_S, GameWindow  # noqa: E402
from xsession import base_env, check, need_tools, on_private_server, run_modes  # noqa: E402


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


# --- The cases ---------------------------------------------------------------------------------

def record_and_replay(xvfb, grabber, private, game, sim):
    recording = os.path.join(private, "game.keys")
    g = GameWindow(xvfb, game, private, "record", ["--record", recording], grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))  # the title, once drawn
        g.watch(0.3)
        g.start_play()
        # Fire all along, and move the cannon a little on the way.
        g.fire_and_move(fire=1.5, left=0.3, between=1.2, right=0.4, after=0.8)
        status, _ = g.close_and_wait()
        check(status == 0, "record: exit status %d after the close:\n%s" % (status, g.output()))
        check(g.output() == "", "record: the game said:\n%s" % g.output())
        last_shown = g.log.last_shown()
    finally:
        g.stop()

    # The file: its header, the mark, whole lines, and the close at its end.
    version = subprocess.run([game, "--version"], capture_output=True, text=True,
                             timeout=10).stdout.split()[-1]
    lines = read_lines(recording)
    header = [line for line in lines if line.startswith("#")]
    events = [line for line in lines if not line.startswith("#")]
    check(header and lines[:len(header)] == header, "record: the file does not begin with its "
          "# lines:\n%s" % "\n".join(lines[:5]))
    check(any("vorlimba " + version in h for h in header) and
          any(re.search(r"\b\d{4}-\d\d-\d\d\b", h) for h in header),
          "record: the header names no version %s and date:\n%s" % (version, "\n".join(header)))
    check(events[0] == "0 recording", "record: the first event line is %r" % events[0])
    close_iteration = int(events[-1].split()[0])
    check(events[-1] == "%d close" % close_iteration, "record: the last line is %r" % events[-1])
    for what in ("Return down", "Return up", "Space down", "Space up", "Left down", "Left up",
                 "Right down", "Right up", "tick"):
        check(any(e.split(None, 1)[1] == what for e in events[1:]),
              "record: no %r line in the recording" % what)

    # The simulator replays it to the close, and its frames are the window's.
    frames, _ = simulate(sim, recording, private, 10 ** 6)
    check(len(frames) == close_iteration and frames[-1]["i"] == close_iteration - 1,
          "record: the replay ended at iteration %d, not at the close's pump (iteration %d)"
          % (frames[-1]["i"], close_iteration - 1))
    check(last_shown == close_iteration - 1, "record: the window's last frame was iteration "
          "%s, the close came at the pump of iteration %d" % (last_shown, close_iteration - 1))
    # Play from the first frame with the formations in place.
    play = [f for f in frames if scene(f) == "play" and f["InvadersLeft"] > 0]
    check(play and play[-1]["InvadersLeft"] < play[0]["InvadersLeft"],
          "record: no invader was hit in the recorded game")
    check(play[-1]["SecondTicks"] > play[0]["SecondTicks"],
          "record: the timer never ticked in play")
    record_shots = g.shots
    first_hit = next(f["i"] for f in play if f["InvadersLeft"] < play[0]["InvadersLeft"])
    for what, iterations in (
            ("title", [i for i in record_shots if scene(frames[i]) == "title"]),
            ("stage-1 card", [i for i in record_shots if scene(frames[i]) == "card"]),
            ("play after a hit", [i for i in record_shots if i > first_hit]),
            ("play after a tick in play", [i for i in record_shots if scene(frames[i]) == "play"
                                           and frames[i]["SecondTicks"] >
                                           play[0]["SecondTicks"]])):
        check(iterations, "record: no screenshot of the %s" % what)
    _, pictures = simulate(sim, recording, private, 10 ** 6, record_shots)
    compare_shots("record", record_shots, pictures)
    print("recorded %d iterations (%d lines); the window's screenshots of %d of them, from the "
          "title to play after %d hits, equal the simulator's frames"
          % (close_iteration, len(events), len(record_shots),
             play[0]["InvadersLeft"] - play[-1]["InvadersLeft"]))

    # The window shows the recording again, and the keys it is sent change nothing; and so it
    # does given the recording's link (the page's address and #run=) in its place.
    link = subprocess.run([sim, "--script", recording, "--iterations", str(10 ** 6), "--link",
                           "http://127.0.0.1:8180/"], capture_output=True, check=True)
    for how, source in (("replay", recording), ("replay of its link", link.stdout.decode().strip())):
        r = GameWindow(xvfb, game, private, how.replace(" ", "-"), ["--replay", source],
                       grabber=grabber)
        try:
            r.watch(1.0)
            for key in ("Left", "space", "Return"):
                r.key("keydown", key)
                r.watch(0.4)
                r.key("keyup", key)
            r.watch(WAIT_S, until=lambda i, p: r.proc.poll() is not None or i >= close_iteration - 1)
            status = r.wait_end(WAIT_S)
            check(status == 0, "%s: exit status %d:\n%s" % (how, status, r.output()))
            check(r.log.last_shown() == close_iteration - 1, "%s: the last frame shown was "
                  "iteration %s, not %d" % (how, r.log.last_shown(), close_iteration - 1))
        finally:
            r.stop()
        _, pictures = simulate(sim, recording, private, 10 ** 6, r.shots)
        compare_shots(how, r.shots, pictures)
        print("--replay (%s): ended by itself after iteration %d; its screenshots of %d "
              "iterations equal the simulator's frames" % (how, close_iteration - 1, len(r.shots)))


# A recording made by hand: the game started, the card's two ticks, fire and a move to the
# right; its last line at iteration 70, and no close.
CUT_SHORT = """\
0 recording
1 Return down
2 Return up
21 tick
41 tick
45 Space down
50 Right down
56 Right up
61 tick
70 Space up
"""
CUT_SHORT_END = 70


def replay_goes_live(xvfb, grabber, private, game, sim):
    recording = os.path.join(private, "cut-short.keys")
    with open(recording, "w") as f:
        f.write(CUT_SHORT)
    g = GameWindow(xvfb, game, private, "live", ["--replay", recording], grabber=grabber)
    try:
        # While the recording lasts, the player's Left is ignored.
        g.watch(WAIT_S, until=lambda i, p: i >= 48)
        g.key("keydown", "Left")
        g.watch(WAIT_S, until=lambda i, p: i >= 60)
        g.key("keyup", "Left")
        # Past its end, the cannon stands where the recording left it; then Left moves it.
        _, still = g.watch(WAIT_S, until=lambda i, p: i >= CUT_SHORT_END + 3)
        before = cannon_columns(still)
        g.key("keydown", "Left")
        g.watch(0.4)
        g.key("keyup", "Left")
        _, moved = g.watch(WAIT_S, until=lambda i, p: True)
        after = cannon_columns(moved)
        check(before and after and after[0] <= before[0] - 5,
              "live: past the recording's end Left did not move the cannon (%s -> %s)"
              % (before[:1], after[:1]))
        # The timer runs on the clock again: the gauge loses one point a second (a hit would
        # take 20 or more).
        lengths = [bar_length(moved)]

        def ticked(iteration, picture):
            lengths.append(bar_length(picture))
            return lengths[-2] - lengths[-1] == 1
        g.watch(WAIT_S, until=ticked)
        shots = {i: p for i, p in g.shots.items() if i <= CUT_SHORT_END}
        status, _ = g.close_and_wait()
        check(status == 0, "live: exit status %d after the close" % status)
    finally:
        g.stop()
    _, pictures = simulate(sim, recording, private, CUT_SHORT_END + 1, shots)
    compare_shots("live", shots, pictures)
    print("a recording without a close: the screenshots of %d iterations up to its end equal "
          "the simulator's frames; then Left moved the cannon from x %d to x %d and the timer "
          "ticked" % (len(shots), before[0], after[0]))

    # The close button ends a replay while it lasts.
    c = GameWindow(xvfb, game, private, "close", ["--replay", recording], grabber=grabber)
    try:
        c.watch(WAIT_S, until=lambda i, p: i >= 10)
        started = time.monotonic()
        status, _ = c.close_and_wait()
        check(status == 0, "close during a replay: exit status %d" % status)
        last = c.log.last_shown()
        check(last is not None and last < CUT_SHORT_END,
              "close during a replay: the game went on to iteration %s" % last)
        print("the close button ended the replay at iteration %d after %.0f ms"
              % (last, (time.monotonic() - started) * 1000))
    finally:
        c.stop()


def record_errors(xvfb, grabber, private, game, sim):
    # No window may open: without a display, one that was tried would fail with status 1.
    env = base_env(private)
    missing = os.path.join(private, "no-such-dir", "game.keys")
    for path, reason in ((missing, "cannot create the recording '%s': No such file or directory"
                          % missing),
                         (private, "cannot create the recording '%s': Is a directory" % private),
                         ("/dev/full",
                          "cannot write the recording '/dev/full': No space left on device")):
        result = subprocess.run([game, "--record", path], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=20)
        check(result.returncode == 2 and result.stderr == "vorlimba: %s\n" % reason and
              result.stdout == "", "--record %s: status %d, stderr %r" % (
                  path, result.returncode, result.stderr))
        print("--record %s: exit 2, %s" % (path, result.stderr.strip()))

    # A file size limit makes the writes fail part of the way, as a full disk would.
    recording = os.path.join(private, "limited.keys")
    limit = 400

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    g = GameWindow(xvfb, game, private, "limited", ["--record", recording], grabber=grabber,
                   preexec_fn=limited, settle=False)
    try:
        # Key presses until the file is full: each press and release makes two lines.
        deadline = time.monotonic() + 20
        while "warning" not in g.output():
            check(time.monotonic() < deadline, "limited: no warning within 20 s; the file has "
                  "%d bytes" % os.path.getsize(recording))
            g.key("keydown", "Left")
            g.key("keyup", "Left")
        # The game goes on: Return held still starts a game (the limit stopped the frame log
        # too, so the pictures alone tell), and the close button still ends it.
        title = g.grabber.picture(g.window, what="screenshot")
        g.key("keydown", "Return")
        deadline = time.monotonic() + 5
        while g.grabber.picture(g.window, what="screenshot").raw == title.raw:
            check(time.monotonic() < deadline, "limited: Return no longer starts a game")
            time.sleep(0.02)
        g.key("keyup", "Return")
        status, _ = g.close_and_wait()
        output = g.output()
    finally:
        g.stop()
    check(status == 0, "limited: exit status %d" % status)
    # One warning for the recording; and, as the window closes on the game, one for keeping
    # the game in the runs folder, which the same limit stops.
    check(re.fullmatch(r"vorlimba: warning: cannot write the recording '[^']*': File too large; "
                       r"the recording stops here, the game goes on\n"
                       r"vorlimba: warning: cannot keep the game in '[^']*': File too large; "
                       r"the games of this run are not kept, the game goes on\n", output),
          "limited: expected one warning line, got:\n%s" % output)
    with open(recording, "rb") as f:
        data = f.read()
    check(data.endswith(b"\n") and len(data) <= limit,
          "limited: the file does not end with a whole line: %r" % data[-40:])
    frames, _ = simulate(sim, recording, private, 2000)
    check(frames, "limited: the cut recording did not replay")
    print("a recording stopped by a %d-byte file limit: one warning, the game went on, the "
          "file (%d bytes) ends with a whole line and replays" % (limit, len(data)))


def bad_recordings(xvfb, grabber, private, game, sim):
    cases = [
        # (name, file contents or None for no file, the message when the simulator takes it)
        ("no such file", None, None),
        ("a directory", "<dir>", None),
        ("a key script, not a recording", "0 Return down\n1 Return up\n", "not a recording"),
        ("an empty file", "", "not a recording"),
        ("comments only", "# nothing here\n\n", "not a recording"),
        ("the mark at iteration 1", "1 recording\n", None),
        ("the mark after an event", "0 Return down\n0 recording\n", None),
        ("the mark twice", "0 recording\n0 recording\n", None),
        ("a tick outside a recording", "3 tick\n", None),
        ("a tick at iteration 0", "0 recording\n0 tick\n", None),
        ("two ticks at one iteration", "0 recording\n5 tick\n5 tick\n", None),
        ("text after a tick", "0 recording\n5 tick now\n", None),
        ("an unknown key", "0 recording\n4 Enter down\n", None),
        ("an iteration that goes back", "0 recording\n7 Left down\n3 Left up\n", None),
        ("a cut line", "0 recording\n7 Left down\n9 Le", None),
        ("not UTF-8", "0 recording\n# caf\xe9\n", None),
    ]
    env = base_env(private)  # no display: a window that was tried would fail with status 1
    for name, text, ours in cases:
        path = os.path.join(private, "bad-%d.keys" % cases.index((name, text, ours)))
        if text == "<dir>":
            os.mkdir(path)
        elif text is not None:
            with open(path, "wb") as f:
                f.write(text.encode("latin-1"))
        result = subprocess.run([game, "--replay", path], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=20)
        lines = result.stderr.splitlines()
        check(result.returncode == 2 and len(lines) == 1 and result.stdout == "" and
              lines[0].startswith("vorlimba: "),
              "%s: expected exit 2 and one line, got %d:\n%s"
              % (name, result.returncode, result.stderr))
        simulated = subprocess.run([sim, "--script", path, "--iterations", "1"],
                                   capture_output=True, text=True, timeout=20)
        if ours is None:
            check(simulated.returncode == 2 and
                  simulated.stderr == "vorlimba-sim: " + result.stderr[len("vorlimba: "):],
                  "%s: not the simulator's error line:\n  %s  %s"
                  % (name, result.stderr, simulated.stderr))
        else:
            check(simulated.returncode == 0 and ours in lines[0],
                  "%s: expected '%s', got:\n%s" % (name, ours, result.stderr))
        print("%s: exit 2, %s" % (name, lines[0]))


def watched(name, case):
    """`case` run on a private X server of its own, with a grabber of its screen; the bad
    recordings need no screen at all."""
    def run(*args):
        if name == "bad-recordings":
            with tempfile.TemporaryDirectory(prefix="vorlimba-recording-") as private:
                case(None, None, private, *args)
            return
        need_tools("Xvfb", "xdotool")
        on_private_server(name, case, grab=True)(*args)
    return run


def main(argv):
    cases = {"record-and-replay": record_and_replay, "replay-goes-live": replay_goes_live,
             "record-errors": record_errors, "bad-recordings": bad_recordings}
    return run_modes(__doc__, {name: (watched(name, case), 2) for name, case in cases.items()},
                     argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
