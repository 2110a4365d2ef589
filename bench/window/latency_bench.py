#!/usr/bin/env python3
"""How long a key takes to reach the screen in the real game's window, on a private X server.

    latency_bench.py --game BUILD/src/vorlimba --probe BUILD/bench/latency/vorlimba_latency_probe
                     [--samples 240] [--seed N] [--json FILE]

A benchmark, not a test: it reports the figures against their targets and does not pass or
fail (exit status 1 only when it could not measure). The game runs untouched under Xvfb; a
game is started (Return held) and, in stage-1 play, the probe presses Left or Right at random
moments through XTEST, reads the cannon's rows of the window through MIT-SHM as fast as the
server hands them over, notes when the cannon's pixels move and releases the key. The time is
from the key's press to the first read that shows the cannon moved, so it holds everything a
player waits for: the server passing the key on, the game reading it at its next pump, the
frame's steps, and its picture reaching the window.

Needs Xvfb and xdotool, and the probe (built with -DVORLIMBA_BENCHMARKS=ON).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
sys.path.insert(0, os.path.join(HERE, ".."))
from game_pictures import gauge_shown  # noqa: E402
from game_window import GameWindow  # noqa: E402
from report import machine, save_figures, table, verdict  # noqa: E402
from xsession import Failure as BenchError, Xvfb  # noqa: E402

TARGETS = {"median_ms": 30.0, "p90_ms": 50.0, "max_ms": 55.0}


def measure(args, xvfb, private):
    # The game measured as it is: no frame log.
    game = GameWindow(xvfb, args.game, private, "game", frame_log=False, settle=False,
                      keep_pictures=False)
    try:
        game.wait_for("title picture", 10, lambda p: any(p.raw))
        game.start_play()
        time.sleep(0.5)
        command = [args.probe, "--display", xvfb.display, "--window", str(game.window),
                   "--samples", str(args.samples), "--raw", os.path.join(private, "samples")]
        if args.seed is not None:
            command += ["--seed", str(args.seed)]
        # About 0.12 s a sample; the bound only tells a hang.
        probe = subprocess.run(command, capture_output=True, text=True,
                               timeout=60 + args.samples)
        if probe.returncode != 0:
            raise BenchError("the probe failed: %s" % probe.stderr.strip())
        if not gauge_shown(game.screenshot()):
            raise BenchError("stage play ended while the keys were timed")
        result = {}
        for line in probe.stdout.split("\n"):
            if line.strip():
                key, value = line.split()
                result[key] = float(value)
        with open(os.path.join(private, "samples")) as f:
            result["samples_ms"] = [float(line) for line in f]
        return result
    finally:
        game.stop()


def report(r):
    rows = [("measure", "value", "target", "")]
    for key, what in (("min_ms", "minimum"), ("median_ms", "median"),
                      ("p90_ms", "90th percentile"), ("max_ms", "maximum")):
        target = TARGETS.get(key)
        rows.append(("key to screen, %s" % what, "%.1f ms" % r[key],
                     "<= %.0f ms" % target if target else "",
                     verdict(r[key] <= target) if target else ""))
    rows.append(("samples (set aside: explosion or odd move)",
                 "%d (%d)" % (r["samples"], r["set_aside"]), ">= 200",
                 verdict(r["samples"] >= 200)))
    rows.append(("one read of the cannon's rows (XShmGetImage)", "%.0f us" % r["read_us"], "", ""))
    return table(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the vorlimba binary")
    parser.add_argument("--probe", required=True, help="the vorlimba_latency_probe binary")
    parser.add_argument("--samples", type=int, default=240, help="key presses to time")
    parser.add_argument("--seed", type=int, help="seed of the random moments (default: random)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    results = {"date": time.strftime("%Y-%m-%d %H:%M %Z"), "machine": machine(),
               "load_before": load}
    try:
        with tempfile.TemporaryDirectory(prefix="vorlimba-latency-") as private:
            xvfb = Xvfb(os.path.join(private, "xvfb.log"))
            try:
                results.update(measure(args, xvfb, private))
            finally:
                xvfb.stop()
    except BenchError as error:
        print("latency_bench: %s" % error, file=sys.stderr)
        return 1
    with open("/proc/loadavg") as f:
        results["load_after"] = " ".join(f.read().split()[:3])

    print("Vorlimba key-to-screen latency in its window under Xvfb, %s" % results["date"])
    print("machine: %s" % results["machine"])
    print("load average before / after the run: %s / %s"
          % (results["load_before"], results["load_after"]))
    print()
    print(report(results))
    save_figures(args.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
