#!/usr/bin/env python3
"""Every game played in the window is kept in the player's runs folder, and `--replay last`
shows the latest one.

    kept_runs_test.py kept-and-replayed VORLIMBA VORLIMBA_SIM
        a game played in the window with real key events and left by closing the window is
        kept, and only it, in $HOME/.local/share/vorlimba/runs (XDG_DATA_HOME unset); the
        simulator replays the file to the window's frames, up to its last line (the close is
        left out of it). Then `vorlimba --replay last` shows it again in the window, the same
        frames, and keeps nothing of its own; with XDG_DATA_HOME set the runs go there.
    kept_runs_test.py lost-game VORLIMBA VORLIMBA_SIM
        a game lost in the window is kept as soon as the title returns, while the window is
        still open: its last line is the tick that ended the game, at the simulator's first
        title iteration after it, and the simulator's frames equal the window's.
    kept_runs_test.py cannot-keep VORLIMBA VORLIMBA_SIM
        a runs folder that is a file, and one under a file-size limit: one warning line each,
        exit 0; and `--replay last` with no run kept is one line and exit 2, no window.

Which iteration a screenshot shows is read from the frame log (VORLIMBA_FRAME_LOG). Needs Xvfb
and xdotool. Every wait is bounded; pictures of what went wrong are left in the working
directory.
"""

import os
import re
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import ShotSeeker, compare_shots, scene, simulate  # noqa: E402
from game_window import WAIT_S, GameWindow  # noqa: E402
from xsession import (base_env, check, home_dir, need_tools, on_private_server,  # noqa: E402
                      run_modes, wait_until)

RUN_NAME = re.compile(r"vorlimba-\d{8}-\d{6}(-ending)?\.keys")


def runs_folder(private):
    return os.path.join(home_dir(private), ".local", "share", "vorlimba", "runs")


def kept(folder):
    """The names in the runs folder, sorted; none when it is missing."""
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def events(path):
    with open(path, encoding="utf-8") as f:
        return [line for line in f.read().splitlines() if line and not line.startswith("#")]


def kept_and_replayed(xvfb, grabber, private, game, sim):
    folder = runs_folder(private)
    g = GameWindow(xvfb, game, private, "played", grabber=grabber)
    try:
        # The title, Return held, the stage card, then play: fire, and move both ways.
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.start_play()
        g.fire_and_move(fire=1.2, left=0.3, between=0.8, right=0.3, after=0.6)
        g.close()
        check(g.output() == "", "played: the game said:\n%s" % g.output())
        last_shown = g.log.last_shown()
    finally:
        g.stop()
    names = kept(folder)
    check(len(names) == 1 and RUN_NAME.fullmatch(names[0]) and "-ending" not in names[0],
          "played: the runs folder holds %s, not one game" % names)
    path = os.path.join(folder, names[0])
    check(oct(os.stat(folder).st_mode & 0o777) == "0o700",
          "played: the runs folder is not private to the player")
    lines = events(path)
    check(lines[0] == "0 recording" and not any(e.endswith(" close") for e in lines),
          "played: the kept run is not a recording without its close:\n%s" % "\n".join(lines[:3]))
    last_line = int(lines[-1].split()[0])
    check(last_line <= last_shown + 1, "played: the run goes on past the window's last frame")
    # The simulator's frames of the file are the window's, up to its last line.
    shots = {i: p for i, p in g.shots.items() if i <= last_line}
    frames, pictures = simulate(sim, path, private, last_line + 1, shots)
    check(any(scene(f) == "play" for f in frames), "played: the kept run shows no play")
    compare_shots("played", shots, pictures)
    print("the game played in the window is kept as %s: %d lines to iteration %d; %d of the "
          "window's frames equal the simulator's" % (names[0], len(lines), last_line, len(shots)))

    # --replay last shows it: the same frames, whatever keys the window is sent, and then
    # hands the game over; the replay keeps nothing.
    r = GameWindow(xvfb, game, private, "replay-last", ["--replay", "last"], grabber=grabber)
    try:
        r.watch(0.5)
        r.key("keydown", "Left")
        r.watch(WAIT_S, until=lambda i, p: i >= last_line + 2)
        r.key("keyup", "Left")
        r.close()
        check(r.output() == "", "replay-last: the game said:\n%s" % r.output())
    finally:
        r.stop()
    shots = {i: p for i, p in r.shots.items() if i <= last_line}
    check(len(shots) > 20, "replay-last: only %d frames of the run were seen" % len(shots))
    _, pictures = simulate(sim, path, private, last_line + 1, shots)
    compare_shots("replay-last", shots, pictures)
    check(kept(folder) == names, "replay-last: the runs folder now holds %s" % kept(folder))
    print("--replay last: %d frames of the window equal the simulator's; nothing more kept"
          % len(shots))

    # XDG_DATA_HOME, when set, holds the runs; a relative one is ignored.
    data = os.path.join(private, "data")
    for value, where in ((data, os.path.join(data, "vorlimba", "runs")), ("relative", folder)):
        before = kept(where)
        x = GameWindow(xvfb, game, private, "data-home", extra_env={"XDG_DATA_HOME": value},
                       grabber=grabber)
        try:
            x.watch(WAIT_S, until=lambda i, p: any(p.raw))
            x.start_game()
            x.watch(0.3)
            x.close()
        finally:
            x.stop()
        check(len(kept(where)) == len(before) + 1,
              "XDG_DATA_HOME=%s: no game kept in %s (%s)" % (value, where, kept(where)))
        print("XDG_DATA_HOME=%s: the game kept in %s" % (value, where))


def lost_game(xvfb, grabber, private, game, sim):
    folder = runs_folder(private)
    g = GameWindow(xvfb, game, private, "lost", grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.start_play()
        seeker = ShotSeeker(grabber)
        started = time.monotonic()
        # Steer into the invaders' shots until the game is over and kept: the window is still
        # open, on the title.
        while not kept(folder):
            check(time.monotonic() - started < 300, "lost: no game kept within 300 s of play")
            taken = g.shot()
            if taken is not None:
                seeker.steer(taken[1])
            time.sleep(0.002)
        for key in list(grabber.held):
            grabber.key(key, False)
        g.alive()
        g.watch(0.5)
        g.close()
        check(g.output() == "", "lost: the game said:\n%s" % g.output())
    finally:
        g.stop()
    names = kept(folder)
    check(len(names) == 1 and RUN_NAME.fullmatch(names[0]) and "-ending" not in names[0],
          "lost: the runs folder holds %s, not the lost game alone" % names)
    path = os.path.join(folder, names[0])
    lines = events(path)
    last_line = int(lines[-1].split()[0])
    frames, _ = simulate(sim, path, private, last_line + 1)
    in_game = [f["i"] for f in frames if f["InGame"] != 0]
    check(in_game and lines[-1] == "%d tick" % last_line and frames[-1]["InGame"] == 0 and
          in_game[-1] == last_line - 1,
          "lost: the run does not end with the tick that ended the game (its last line %r, the "
          "game's last iteration %s)" % (lines[-1], in_game[-1:]))
    shots = {i: p for i, p in g.shots.items() if i <= last_line}
    _, pictures = simulate(sim, path, private, last_line + 1, shots)
    compare_shots("lost", shots, pictures)
    print("a game lost after %.0f s of play was kept while the title showed: %s ends with %r, "
          "the title's first iteration; %d frames equal the simulator's"
          % (len(in_game) * 0.05, names[0], lines[-1], len(shots)))


def cannot_keep(xvfb, grabber, private, game, sim):
    env = base_env(private)
    result = subprocess.run([game, "--replay", "last"], env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=20)
    want = "vorlimba: --replay last: no game is kept in '%s' yet\n" % runs_folder(private)
    check(result.returncode == 2 and result.stderr == want and result.stdout == "",
          "--replay last with no run: status %d, %r" % (result.returncode, result.stderr))
    print("--replay last with nothing kept: exit 2, %s" % result.stderr.strip())

    # The runs folder a file: one warning as the game is kept, and the close still ends it.
    folder = runs_folder(private)
    os.makedirs(os.path.dirname(folder))
    with open(folder, "w") as f:
        f.write("not a folder\n")
    g = GameWindow(xvfb, game, private, "folder-a-file", grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.start_game()
        g.watch(0.3)
        g.close()
        output = g.output()
    finally:
        g.stop()
    check(re.fullmatch(r"vorlimba: warning: cannot keep the game in '%s': '%s' is not a folder; "
                       r"the games of this run are not kept, the game goes on\n"
                       % (re.escape(folder), re.escape(folder)), output),
          "folder a file: expected one warning line, got:\n%s" % output)
    print("the runs folder a file: %s" % output.strip())
    os.remove(folder)

    # A file-size limit that the warning's line fits in but not the game: the frame log is cut
    # short too, so the pictures alone tell the game started.
    limit = 400

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    g = GameWindow(xvfb, game, private, "limited", grabber=grabber, preexec_fn=limited,
                   frame_log=False, settle=False)
    try:
        def picture():
            return g.grabber.picture(g.window, what="screenshot")
        title = wait_until("the title", WAIT_S, lambda: (lambda p: p if any(p.raw) else None)(
            picture()))
        g.key("keydown", "Return")
        wait_until("the game to start", WAIT_S, lambda: picture().raw != title.raw)
        g.key("keyup", "Return")
        # Each press and release is two lines of the game's recording.
        for _ in range(30):
            g.key("keydown", "Left")
            g.key("keyup", "Left")
        status, _ = g.close_and_wait()
        output = g.output()
    finally:
        g.stop()
    check(status == 0, "limited: exit status %d" % status)
    check(re.fullmatch(r"vorlimba: warning: cannot keep the game in '%s': File too large; "
                       r"the games of this run are not kept, the game goes on\n"
                       % re.escape(folder), output),
          "limited: expected one warning line, got:\n%s" % output)
    check(kept(folder) == [], "limited: the runs folder holds %s" % kept(folder))
    print("under a %d-byte file-size limit: %s; nothing left in the folder"
          % (limit, output.strip()))


def main(argv):
    cases = {"kept-and-replayed": kept_and_replayed, "lost-game": lost_game,
             "cannot-keep": cannot_keep}

    def watched(name, case):
        def run(*args):
            need_tools("Xvfb", "xdotool")
            on_private_server(name, case, grab=True)(*args)
        return run
    return run_modes(__doc__, {name: (watched(name, case), 2) for name, case in cases.items()},
                     argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
