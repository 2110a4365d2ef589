#!/usr/bin/env python3
"""Frame pacing of the real game in its window while clips (F9) are made and written, on a
private X server (Xvfb).

    clip_bench.py --game BUILD/src/vorlimba [--scale 3] [--seconds 20] [--json FILE]

A benchmark, not a test: it measures and reports, it does not pass or fail (exit status 1 only
when it could not measure). The game runs in a window at --scale (3 by default: a clip is made
at the window's factor up to 3, so the largest clip costs most), with its frame log
(VORLIMBA_FRAME_LOG). A game is started with Return, and stage-1 play goes on with Space held;
then for --seconds nothing else happens, and for --seconds more F9 is pressed every second, so
that a clip of the last 20 s is being made most of that time. Each clip's making is timed from
the key to its path on standard output.

Pacing is read from the frame log: the first "shown N MS" of each iteration is when its frame
reached the screen (its early present, in play), so the difference between two iterations' is
the length of a pass, 50 ms in play. Reported for each half: the count of passes, the median,
the mean, and the 99th percentile and the largest of |pass - 50 ms|.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
sys.path.insert(0, os.path.join(HERE, ".."))
from game_window import GameWindow  # noqa: E402
from report import machine, save_figures, table  # noqa: E402
from xsession import Failure, Xvfb, home_dir, wait_until  # noqa: E402

FRAME_MS = 50


def passes(shown, first, last):
    """The lengths of the passes from iteration `first` to `last`, in ms."""
    return [shown[i + 1] - shown[i] for i in range(first, last) if i in shown and i + 1 in shown]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[int(round(share * (len(ordered) - 1)))]


def summary(lengths):
    off = [abs(x - FRAME_MS) for x in lengths]
    return {"passes": len(lengths), "median_ms": statistics.median(lengths),
            "mean_ms": statistics.mean(lengths), "p99_off_ms": percentile(off, 0.99),
            "max_off_ms": max(off)}


def measure(game, scale, seconds, private):
    xvfb = Xvfb(os.path.join(private, "xvfb.log"), 1280, 1024, 24)
    try:
        g = GameWindow(xvfb, game, private, "bench", ["--scale", str(scale)])
        try:
            g.wait_for_size(180 * scale, 180 * scale)
            g.start_play()
            g.key("keydown", "space")
            time.sleep(2)
            quiet_from = g.log.last_shown()
            time.sleep(seconds)
            quiet_to = g.log.last_shown()
            pictures = os.path.join(home_dir(private), "Pictures", "Vorlimba")
            makings = []
            busy_from = g.log.last_shown()
            for k in range(int(seconds)):
                pressed = time.monotonic()
                g.key("key", "F9")
                wait_until("clip %d" % (k + 1), 60, lambda: g.output().count(pictures) > k,
                           interval=0.005)
                makings.append((time.monotonic() - pressed) * 1000)
                left = 1.0 - (time.monotonic() - pressed)
                if left > 0:
                    time.sleep(left)
            busy_to = g.log.last_shown()
            g.key("keyup", "space")
            shown = g.log.first_shown()
            sizes = [os.path.getsize(os.path.join(pictures, f)) for f in os.listdir(pictures)]
            g.close()
        finally:
            g.stop()
    finally:
        xvfb.stop()
    return {"scale": scale, "quiet": summary(passes(shown, quiet_from, quiet_to)),
            "clips": summary(passes(shown, busy_from, busy_to)),
            "clip_count": len(makings), "making_median_ms": statistics.median(makings),
            "making_max_ms": max(makings), "clip_bytes_median": statistics.median(sizes)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True)
    parser.add_argument("--scale", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--json")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vorlimba-clip-bench-") as private:
        try:
            figures = measure(args.game, args.scale, args.seconds, private)
        except Failure as failure:
            print("clip_bench: %s" % failure, file=sys.stderr)
            return 1
    figures["machine"] = machine()
    rows = [["stage-1 play at factor %d" % args.scale, "passes", "median", "mean",
             "p99 off 50 ms", "max off 50 ms"]]
    for key, what in (("quiet", "no clip"), ("clips", "F9 every second")):
        f = figures[key]
        rows.append([what, str(f["passes"]), "%.1f ms" % f["median_ms"], "%.2f ms" % f["mean_ms"],
                     "%d ms" % f["p99_off_ms"], "%d ms" % f["max_off_ms"]])
    print(table(rows))
    print("%d clips, each made and written in %.0f ms (median; at most %.0f ms), %.0f KB each"
          % (figures["clip_count"], figures["making_median_ms"], figures["making_max_ms"],
             figures["clip_bytes_median"] / 1024))
    save_figures(args.json, figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
