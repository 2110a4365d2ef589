#!/usr/bin/env python3
"""Clips (F9) in the real window.

    clip_test.py f9-clip VORLIMBA VORLIMBA_SIM
        a game recorded in the window at factor 4 (--record): more than 20 s of play with the
        cannon moving and firing, then F9. The clip is one file in ~/Pictures/Vorlimba/ named
        by the moment, no temporary file left, its path the one line on standard output. Its
        frames, decoded by PIL, are the simulator's pictures of the recording's iterations
        (each game pixel 3 x 3: a clip is made at the window's factor up to 3), one for each
        iteration shown in the last 20 s, equal ones merged; each lasts as long as its pass
        did by the frame log's clock, and together they last the 20 s up to the key. The
        recording holds nothing of F9: the simulator replays it to the window's frames.
    clip_test.py failing-folder VORLIMBA
        the pictures folder cannot be made (its parent is a file): F9 in play, and again in a
        pause, is one line on standard error each, with the system's reason, and a note over
        the frame (also while paused: the window's wait for events ends when the clip's
        thread is done); the game goes on and closes with status 0.

Which iteration is on screen when is read from the frame log the game writes when
VORLIMBA_FRAME_LOG names a file ("shown N MS"). Needs Xvfb and xdotool, and PIL
(/usr/bin/python3). Every wait is bounded.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import read_png  # noqa: E402
from game_window import WAIT_S, GameWindow  # noqa: E402
from pngfile import read_gif  # noqa: E402
from xsession import (check, config_home, home_dir, need_tools, on_private_server,  # noqa: E402
                      run_modes, wait_until)

CLIP_MS = 20000
NAME = re.compile(r"vorlimba-\d{8}-\d{6}(-\d+)?\.gif")


def grouped(pictures, times, first, last):
    """The pictures of iterations first..last, equal neighbours merged: (picture, the time the
    first of them was shown) each."""
    out = []
    for i in range(first, last + 1):
        if not out or out[-1][0] != pictures[i]:
            out.append((pictures[i], times[i]))
    return out


def f9_clip(xvfb, grabber, private, game, sim):
    recording = os.path.join(private, "game.keys")
    g = GameWindow(xvfb, game, private, "clip", ["--scale", "4", "--record", recording])
    try:
        g.wait_for_size(720, 720)
        g.start_play()
        began = time.monotonic()
        # Over 20 s of play: fire all along, and go left and right now and then.
        g.key("keydown", "space")
        while time.monotonic() - began < 22:
            for key in ("Left", "Right"):
                g.key("keydown", key)
                time.sleep(0.6)
                g.key("keyup", key)
                time.sleep(0.4)
        g.key("keyup", "space")
        before = g.log.last_shown()
        g.key("key", "F9")
        pictures = os.path.join(home_dir(private), "Pictures", "Vorlimba")
        line = wait_until("the clip's line", WAIT_S,
                          lambda: g.alive() or [l for l in g.output().split("\n")[:-1]
                                                if l.startswith(pictures)])[0]
        after = g.log.last_shown()
        g.wait_for_frames(3)  # the game goes on
        g.close()
        log_times = g.log.first_shown()
        output = g.output()
    finally:
        g.stop()

    check(output == line + "\n", "the game said more than the clip's path:\n%s" % output)
    check(os.path.dirname(line) == pictures and NAME.fullmatch(os.path.basename(line)),
          "the clip went to %r" % line)
    check(os.listdir(pictures) == [os.path.basename(line)],
          "the pictures folder holds %s" % os.listdir(pictures))
    # Its frames at one pixel a game pixel, and each one's time in hundredths of a second.
    frames, size, loop = read_gif(line, 3)
    check(loop == 0, "the clip does not loop for ever")
    check(size == (540, 540), "the clip is %dx%d, not at factor 3 (540x540)" % size)
    clip = [(picture.raw, ms // 10) for picture, ms in frames]

    # The recording holds the game's keys and ticks, nothing of F9.
    with open(recording) as f:
        events = [l.split(None, 1)[1] for l in f.read().splitlines() if not l.startswith("#")]
    kinds = {"recording", "tick", "close"} | {"%s %s" % (k, d) for k in
                                              ("Return", "Left", "Right", "Space")
                                              for d in ("down", "up")}
    check(set(events) <= kinds, "the recording holds %s" % (set(events) - kinds))

    # The simulator's pictures of every iteration the clip may hold.
    low = min(i for i, t in log_times.items() if t >= log_times[before] - CLIP_MS - 200)
    wanted = range(low, after + 1)
    folder = os.path.join(private, "sim")
    result = subprocess.run([sim, "--script", recording, "--iterations", str(after + 1), "--png",
                             folder, "--png-at", ",".join(str(i) for i in wanted)],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "vorlimba-sim failed: %s" % result.stderr)
    sim_pictures = {i: read_png(os.path.join(folder, "frame-%06d.png" % i)).raw for i in wanted}

    # The clip is the simulator's pictures of the iterations first shown in the 20 s up to F9.
    match = None
    for last in range(before, after + 1):
        for first in range(low, last + 1):
            if log_times[first] < log_times[last] - CLIP_MS - 100:
                continue
            want = grouped(sim_pictures, log_times, first, last)
            if [p for p, _ in want] == [p for p, _ in clip]:
                match = (first, last, want)
                break
        if match:
            break
    check(match is not None, "the clip's %d frames are not the simulator's pictures of the "
          "iterations shown in the 20 s before F9 (iterations %d to %d)"
          % (len(clip), before, after))
    first, last, want = match
    start = log_times[first]
    check(log_times[last] - start <= CLIP_MS and (first == low or log_times[first - 1] <
                                                   log_times[last] - CLIP_MS + 100),
          "the clip begins at iteration %d, not 20 s before F9" % first)

    # Each picture lasts from its showing to the next one's, on the game's clock (the frame
    # log's to the millisecond, so a hundredth either way); the last one until F9.
    def cs(t):
        return (t - start + 5) // 10
    for k in range(len(clip) - 1):
        length = cs(want[k + 1][1]) - cs(want[k][1])
        check(abs(clip[k][1] - length) <= 1, "the clip's picture %d lasts %d/100 s, its pass "
              "%d/100 s" % (k, clip[k][1], length))
    total = sum(c for _, c in clip)
    end_low = log_times[last] - start
    end_high = log_times.get(last + 1, log_times[last] + 1000) - start
    check(end_low // 10 - 1 <= total <= min(end_high // 10 + 1, CLIP_MS // 10),
          "the clip lasts %d/100 s; F9 came %d to %d ms after its first picture"
          % (total, end_low, end_high))
    check(total >= (CLIP_MS - 100) // 10, "the clip lasts only %d/100 s" % total)
    print("F9 after %d s of play wrote %s: %d pictures over %.2f s, the simulator's pictures "
          "of iterations %d to %d of the recording, each as long as its pass"
          % (22, os.path.basename(line), len(clip), total / 100, first, last))


def failing_folder(xvfb, grabber, private, game):
    os.makedirs(config_home(private), exist_ok=True)
    os.makedirs(home_dir(private), exist_ok=True)
    blocker = os.path.join(home_dir(private), "not-a-folder")
    with open(blocker, "w") as f:
        f.write("a file where the pictures folder's parent should be\n")
    with open(os.path.join(config_home(private), "user-dirs.dirs"), "w") as f:
        f.write('XDG_PICTURES_DIR="$HOME/not-a-folder/Pictures"\n')
    folder = os.path.join(blocker, "Pictures", "Vorlimba")
    want = "vorlimba: cannot save a clip: cannot make the folder '%s': Not a directory" % folder

    g = GameWindow(xvfb, game, private, "failing", ["--scale", "1"], grabber=grabber)
    try:
        g.start_play()
        g.watch(1.0)

        def lines(count):
            def enough():
                g.alive()
                whole = g.output().split("\n")[:-1]
                return len(whole) >= count and whole
            return wait_until("%d lines" % count, WAIT_S, enough)
        g.key("key", "F9")
        check(lines(1) == [want], "F9 said:\n%s" % g.output())
        g.wait_for_frames(5)  # the game goes on
        g.key("key", "p")
        wait_until("the pause card", WAIT_S, lambda: g.alive() or "paused" in g.log.overlays())
        g.key("key", "F9")
        check(lines(2) == [want, want], "F9 in the pause said:\n%s" % g.output())
        wait_until("the note over the pause card", WAIT_S,
                   lambda: g.alive() or "paused+note" in g.log.overlays())
        g.key("key", "p")
        g.wait_for_frames(5)
        g.close()
        check(g.output() == (want + "\n") * 2, "the game said:\n%s" % g.output())
    finally:
        g.stop()
    print("with no pictures folder F9 was one line with the reason, in play and in a pause "
          "(with the note over the card), and the game went on")


def main(argv):
    def with_server(name, case):
        def run(*args):
            need_tools("Xvfb", "xdotool")
            # Room for a window at factor 4.
            on_private_server(name, case, 1280, 1024, grab=True)(*args)
        return run
    return run_modes(__doc__, {"f9-clip": (with_server("f9-clip", f9_clip), 2),
                               "failing-folder": (with_server("failing-folder",
                                                              failing_folder), 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
