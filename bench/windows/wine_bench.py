#!/usr/bin/env python3
"""Pacing and cost of the Windows game under Wine, on a private X server (Xvfb) with openbox.

    wine_bench.py --game build-windows/src/vorlimba.exe [--seconds 20] [--json FILE]

A benchmark, not a test: it measures and reports against targets, it does not pass or fail
(exit status 1 only when it could not measure). It makes a Wine prefix of its own in a
temporary folder, runs the game there in its window at factor 1 with no sound device, and
measures:

- processor time per second of wall time of the game's process (every thread, from the
  scheduler's count in /proc/PID/task/*/schedstat) and, apart, of the prefix's wineserver,
  which carries the game's calls to the window system: over --seconds of the title screen,
  of stage-1 play, and of that play paused;
- frame pacing in play, from the game's own frame log (VORLIMBA_FRAME_LOG): the time between
  the first showing of one game frame and of the next, read from the game's millisecond
  clock, so to the millisecond. A frame's pacing sleep ends when the clock reads 50 ms more
  than at the frame's start, so a sleep that ends late shows as a frame of 51 ms or more.

Return is held on the title screen to start a game; the cannon stands still and does not
fire. The machine should be otherwise idle, as every figure is a timing.

Needs wine, Xvfb, openbox and xdotool.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
from report import machine, save_figures, table, verdict  # noqa: E402
from game_window import GameWindow  # noqa: E402
from xsession import (Failure, ServerHold, Xvfb, base_env, check, need_tools,  # noqa: E402
                      start_openbox, stop_process, wait_until)

FRAME_MS = 50
PACING_MEDIAN_MS = 0.5  # the median frame within 50 +- 0.5 ms
PACING_P99_MS = 2.0     # 99 of 100 frames within 2 ms of 50


def run_seconds(pid):
    """Seconds every thread of process `pid` has run on a processor."""
    total = 0
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        try:
            with open(os.path.join(tasks, task, "schedstat")) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def wineserver_pid(prefix):
    """The process of the prefix's wineserver (the one whose environment names the prefix)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("WINEPREFIX=%s" % prefix).encode() in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


def shares(pids, seconds):
    """Per cent of one core used by each of `pids` over `seconds` of wall time."""
    before = [run_seconds(pid) for pid in pids]
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return [100.0 * (run_seconds(pid) - b) / elapsed for pid, b in zip(pids, before)]


def frame_times(log_path):
    """The clock's reading at the first showing of each iteration, in iteration order."""
    first = {}
    with open(log_path, "rb") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == b"shown" and parts[1] != b"load":
                first.setdefault(int(parts[1]), int(parts[2]))
    return [first[i] for i in sorted(first)]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def measure(game_exe, seconds, private):
    prefix = os.path.join(private, "prefix")
    wine_env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                "LC_ALL": "C.UTF-8",
                # No sound device: the sound's thread costs what it costs on every system alike.
                "ALSA_CONFIG_PATH": os.path.join(private, "no-sound.conf")}
    with open(wine_env["ALSA_CONFIG_PATH"], "w") as f:
        f.write("\n")
    boot_env = base_env(private)
    boot_env.update(wine_env)
    subprocess.run(["wineboot", "-i"], env=boot_env, capture_output=True, timeout=300,
                   check=True)
    subprocess.run(["wineserver", "-w"], env=boot_env, capture_output=True, timeout=300)

    xvfb = Xvfb(os.path.join(private, "xvfb.log"), 1920, 1080)
    wm = wm_log = game = None
    try:
        with ServerHold(xvfb.display):
            wm, wm_log = start_openbox(xvfb, private)
            game = GameWindow(xvfb, "wine", private, "game", [game_exe, "--scale", "1"], wine_env,
                              settle=False, keep_pictures=False)
            log = game.log.path
            server = wait_until("the prefix's wineserver", 10, lambda: wineserver_pid(prefix))
            # Settled on the title (which sleeps between events once its picture stands): a few
            # seconds of it first.
            wait_until("the title", 30, lambda: len(frame_times(log)) > 0, interval=0.2)
            time.sleep(3)
            title = shares([game.proc.pid, server], seconds)

            # Return held until the game has left the title (the frame log's clock jumps from
            # 16 ms steps to 50 ms ones), then play, past the stage card.
            game.key("keydown", "Return")

            def playing():
                times = frame_times(log)
                return len(times) > 10 and all(b - a >= FRAME_MS for a, b in
                                               zip(times[-6:], times[-5:]))
            try:
                wait_until("play", 30, playing, interval=0.1)
            finally:
                game.key("keyup", "Return")
            time.sleep(3)  # past the stage card, which stands one to two seconds
            first_play = len(frame_times(log))
            play = shares([game.proc.pid, server], seconds)
            times = frame_times(log)[first_play:]
            intervals = [b - a for a, b in zip(times, times[1:])]
            game.key("key", "p")
            wait_until("the pause", 10, lambda: (lambda n: time.sleep(0.3) or
                                                 len(frame_times(log)) == n)(
                len(frame_times(log))))
            paused = shares([game.proc.pid, server], seconds)
    finally:
        if game is not None:
            game.stop()
        if wm is not None:
            stop_process(wm)
            wm_log.close()
        subprocess.run(["wineserver", "-k"], env=boot_env, capture_output=True, timeout=60)
        xvfb.stop()
    check(len(intervals) > 20, "only %d frames of play were logged" % len(intervals))
    return {"title": title, "play": play, "paused": paused, "intervals": intervals}


def report(r, seconds):
    intervals = r["intervals"]
    median = statistics.median(intervals)
    p99 = percentile([abs(i - FRAME_MS) for i in intervals], 0.99)
    rows = [["", "game", "wineserver"]]
    for what in ("title", "play", "paused"):
        rows.append(["processor, %s (%% of a core)" % what] +
                    ["%.2f" % share for share in r[what]])
    pacing = [["frames of play", "median", "mean", "p99 off 50", "max", "min", "target"],
              ["%d" % len(intervals), "%.1f ms" % median,
               "%.2f ms" % statistics.mean(intervals), "%.0f ms" % p99,
               "%d ms" % max(intervals), "%d ms" % min(intervals),
               "median 50 +- %.1f, p99 within %.0f: %s"
               % (PACING_MEDIAN_MS, PACING_P99_MS,
                  verdict(abs(median - FRAME_MS) <= PACING_MEDIAN_MS and p99 <= PACING_P99_MS))]]
    print("The Windows game under Wine, %d s each; %s" % (seconds, machine()))
    print(table(rows))
    print()
    print("Frame pacing in play (the game's clock, to the millisecond):")
    print(table(pacing))
    # How the frames spread: the share of each interval.
    counts = {}
    for interval in intervals:
        counts[interval] = counts.get(interval, 0) + 1
    spread = [["interval"] + ["%d ms" % i for i in sorted(counts)],
              ["frames"] + ["%d (%.1f %%)" % (counts[i], 100.0 * counts[i] / len(intervals))
                            for i in sorted(counts)]]
    print()
    print(table(spread))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--game", required=True, help="vorlimba.exe")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    try:
        need_tools("wine", "wineboot", "wineserver", "Xvfb", "openbox", "xdotool", "xprop")
        with tempfile.TemporaryDirectory(prefix="vorlimba-wine-bench-") as private:
            r = measure(os.path.abspath(args.game), args.seconds, private)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print("wine_bench: %s" % error, file=sys.stderr)
        return 1
    report(r, args.seconds)
    save_figures(args.json, r)
    return 0


if __name__ == "__main__":
    sys.exit(main())
