#!/usr/bin/env python3
"""Pacing and cost of the real game in its window, on a private X server (Xvfb).

    window_bench.py --game BUILD/src/vorlimba [--frame-bench BUILD/bench/frame/vorlimba_frame_bench]
                    [--wake-reference BUILD/bench/latency/vorlimba_wake_reference]
                    [--frames 240] [--seconds 60] [--cases 1,5,full,silent] [--json FILE]

A benchmark, not a test: it measures and reports against targets, it does not pass or fail
(exit status 1 only when it could not measure). The game runs once for each case of --cases,
on a 1920 x 1080 screen managed by openbox, with settings of its own:

    1      the window at factor 1 (no option, no settings)
    5      the window at factor 5 (--scale 5, 900 x 900)
    full   full screen (as saved in its settings), the playfield at factor 6
    silent the window at factor 1 with no sound device (SDL's audio driver set to one that
           does not exist); every other case plays its sound through SDL's dummy driver,
           which takes the samples as a sound card would, so their difference in play is
           what the sound costs

Each run is measured from outside:

- start-up: time from starting the process to its window being mapped (seen on an X
  connection of our own, SubstructureNotify on the root window) and to the title picture
  being on screen (the first non-black screenshot);
- processor time per second of wall time, from the scheduler's own count of the time every
  thread of the process ran (/proc/PID/task/*/schedstat, in nanoseconds; /proc/PID/stat
  utime + stime where that is missing), over --seconds on the title screen and then over
  --seconds of stage-1 play, and over --seconds of that play paused; of each, the share of
  SDL's sound device thread, which runs as long as the device is open;
- frame pacing: a game frame sleeps exactly once, in its pacing, for what remains of its
  50 ms, so the time from the end of one sleep of the main thread to the end of the next is
  the length of one frame. The sleeps (clock_nanosleep, nanosleep) of --frames frames of
  stage-1 play are traced with `perf trace` (kernel timestamps, nothing stops the game) or,
  where perf cannot trace, with `strace -p` (which stops the game at each sleep and so adds a
  little to each frame). Reported: median, mean, 99th percentile, maximum and minimum. A frame
  that needed no sleep would show as one interval of two frames;
- at the end, the peak resident memory (VmHWM) and the number of threads.

Return is held on the title screen to start a game; play is confirmed by a screenshot showing
the energy gauge after each measurement. The cannon stands still and does not fire. The
scaled cases' processor time is held against 1.5 times the factor-1 run's, and their pacing
against the same targets. With --frame-bench, the frame benchmark (one frame's step list and
composed picture, without presenting) runs as well and joins the table. With --wake-reference,
a program that does nothing but wake as often as the game's loop does (62 times a second on
the title, 20 in play) runs alongside each processor-time measurement: on a virtual machine a
wake-up alone costs tens of microseconds, so its share is the floor under the game's on this
machine at that moment, and says how quiet the machine was.

Needs Xvfb, openbox, xdotool, xprop, xwininfo, ImageMagick's import, and perf (linux-perf) or
strace. The game runs in its window as the window tests run it (tests/game_window.py).
"""

import argparse
import json
import os
import select
import signal
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZE = 180
GAUGE_DOT = ((8, 12), (192, 0, 0))  # a pixel of the gauge's dark-red dot
FRAME_MS = 50.0
TARGETS = {
    "frame_median": 0.5,  # ms from 50
    "frame_mean": 0.2,  # ms from 50
    "frame_p99": 2.0,  # ms from 50
    "cpu_title": 0.15,  # % of one core: half of a bare 62-a-second wake's
    "cpu_play": 0.3,
    "cpu_paused": 0.05,
    "startup": 150.0,  # ms
    "vmhwm": 40.0,  # MiB
    "frame_work": 20.0,  # µs
    "scaled_cost": 1.5,  # times the processor time at factor 1
    "sound_play": 0.3,  # % of one core: sound on against sound off, in play
}
SCREEN_W, SCREEN_H = 1920, 1080
# SDL's thread that feeds the sound device, which runs as long as the device is open.
SOUND_THREAD = "SDLAudio"
# name: (column heading, the game's options, full screen)
CASES = {
    "1": ("factor 1", ["--scale", "1"], False),
    "5": ("factor 5 window", ["--scale", "5"], False),
    "full": ("full screen (6)", [], True),
    "silent": ("factor 1, no sound", ["--scale", "1"], False),
}


HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
sys.path.insert(0, os.path.join(HERE, ".."))
from Xlib import X  # noqa: E402
from game_pictures import gauge_shown, playfield  # noqa: E402
from game_window import GameWindow  # noqa: E402
from report import machine, save_figures, table, verdict  # noqa: E402
from xsession import (Failure as BenchError, Xvfb, connect, settings_path,  # noqa: E402
                      start_openbox, stop_process)

# --- The X server and the game ---------------------------------------------------------------

class MapWatcher:
    """An X connection that hears every window being mapped on the screen."""

    def __init__(self, display):
        self.dpy = connect(display, "to watch windows being mapped")
        self.dpy.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.dpy.sync()

    def wait_for_map(self, seconds):
        """Blocks until some window is mapped; returns time.monotonic() of that moment."""
        deadline = time.monotonic() + seconds
        while True:
            while self.dpy.pending_events():
                if self.dpy.next_event().type == X.MapNotify:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise BenchError("no window was mapped within %.0f s" % seconds)
            select.select([self.dpy.fileno()], [], [], left)

    def close(self):
        self.dpy.close()


def start_game(args, xvfb, private, options=(), extra_env=None):
    """The game, measured as it is: no frame log, and no pictures left behind. Its window is
    yet to be found (open())."""
    return GameWindow(xvfb, args.game, private, "game", options, extra_env, frame_log=False,
                      open_window=False, keep_pictures=False)


def in_play(game):
    """The gauge is shown on the window's playfield, at whatever factor it is drawn."""
    return gauge_shown(playfield(game.screenshot()))


def proc_status(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return line.split()[1]
    raise BenchError("no %s in /proc/%d/status" % (key, pid))


def thread_seconds(pid, named=None):
    """Seconds each thread of the process `pid` has run on a processor, by thread id (with
    `named`, only the threads whose names start so), from the scheduler's own count; None where
    the system keeps none."""
    tasks = "/proc/%d/task" % pid
    found = {}
    try:
        listed = os.listdir(tasks)
    except OSError:
        return None
    for task in listed:
        try:
            if named is not None:
                with open(os.path.join(tasks, task, "comm")) as f:
                    if not f.read().startswith(named):
                        continue
            # The first field of schedstat: nanoseconds the thread has run.
            with open(os.path.join(tasks, task, "schedstat")) as f:
                found[task] = int(f.read().split()[0]) / 1e9
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
        except OSError:
            return None
    return found


def run_seconds(pid):
    """Seconds the process `pid` has run on a processor, every thread counted."""
    threads = thread_seconds(pid)
    if threads is not None:
        return sum(threads.values())
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def seconds_between(pid, before, named=None):
    """Seconds the process `pid` (or its threads `named`) has run since `before`, a
    thread_seconds() reading: each thread's own difference, so that a thread that ended
    meanwhile (the sound device's, when the device closes) takes nothing away from the others;
    its last moments before it ended are not counted."""
    after = thread_seconds(pid, named)
    if before is None or after is None:
        return None
    return sum(seconds - before.get(tid, 0.0) for tid, seconds in after.items())


def cpu_share(game, seconds, reference=None, wakes=0):
    """Per cent of one core used over `seconds` of wall time by the game, by its sound
    device's thread and, with `reference` (the wake-only program), by a loop that wakes
    `wakes` times a second."""
    floor = None
    if reference:
        floor = subprocess.Popen([reference, str(wakes)], stdin=subprocess.DEVNULL)
        time.sleep(0.5)
    pid = game.proc.pid
    try:
        # Thread by thread where the scheduler counts them, else the whole process at once.
        c0, t0 = thread_seconds(pid) or run_seconds(pid), time.monotonic()
        s0 = thread_seconds(pid, SOUND_THREAD)
        r0 = run_seconds(floor.pid) if floor else 0
        time.sleep(seconds)
        if isinstance(c0, dict):
            used = seconds_between(pid, c0)
        else:
            used = run_seconds(pid) - c0
        elapsed = time.monotonic() - t0
        sound = seconds_between(pid, s0, SOUND_THREAD) or 0.0
        r1 = run_seconds(floor.pid) if floor else 0
    finally:
        if floor:
            stop_process(floor)
    return (100.0 * used / elapsed, 100.0 * sound / elapsed,
            100.0 * (r1 - r0) / elapsed if floor else None)


# --- The run ---------------------------------------------------------------------------------

def sleep_tracer():
    """perf trace if it can attach here (it reads the kernel's own timestamps), else strace."""
    if shutil.which("perf"):
        probe = subprocess.run(["perf", "trace", "-e", "clock_nanosleep", "--", "true"],
                               capture_output=True, timeout=30)
        if probe.returncode == 0:
            return "perf"
    if shutil.which("strace"):
        return "strace"
    raise BenchError("neither perf trace nor strace can trace system calls here")


def parse_sleeps(tracer, path):
    """The moments (ms) at which the traced thread's sleeps ended, in order."""
    ends = []
    with open(path) as f:
        for line in f:
            if "nanosleep(" not in line:
                continue
            if tracer == "perf":
                # "   50.744 (50.840 ms): clock_nanosleep(rqtp: ..., rmtp: ...) = 0"
                head = line.split("):", 1)[0].replace("(", " ").split()
                if len(head) != 3 or head[2] != "ms":
                    continue  # a sleep that began before the tracer attached
                ends.append(float(head[0]) + float(head[1]))
            else:
                # "1797737917.938454 clock_nanosleep(...) = 0 <0.054281>"
                if not line.rstrip().endswith(">") or "resumed>" in line:
                    continue  # a sleep cut short when the tracer detached
                seconds = float(line.split()[0])
                duration = float(line.rsplit("<", 1)[1].rstrip(">\n"))
                ends.append(1000 * (seconds + duration))
    return ends


def pacing(game, tracer, frames, private):
    """Traces the sleeps of the game's main thread over `frames` frames of play."""
    path = os.path.join(private, "sleeps." + tracer)
    if tracer == "perf":
        command = ["perf", "trace", "-t", str(game.proc.pid), "-e", "clock_nanosleep,nanosleep",
                   "-o", path]
    else:
        command = ["strace", "-ttt", "-T", "-e", "trace=clock_nanosleep,nanosleep", "-o", path,
                   "-p", str(game.proc.pid)]
    with open(os.path.join(private, tracer + ".log"), "wb") as log:
        proc = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        try:
            time.sleep(0.5 + (frames + 4) * FRAME_MS / 1000)
        finally:
            proc.send_signal(signal.SIGINT)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    ends = parse_sleeps(tracer, path)
    intervals = [b - a for a, b in zip(ends, ends[1:])][-frames:]
    if len(intervals) < frames:
        raise BenchError("only %d frame intervals were traced (wanted %d)"
                         % (len(intervals), frames))
    ordered = sorted(intervals)
    return {"tracer": tracer, "frames": len(intervals),
            "frame_median_ms": statistics.median(intervals),
            "frame_mean_ms": statistics.fmean(intervals),
            "frame_p99_ms": ordered[int(round(0.99 * (len(ordered) - 1)))],
            "frame_max_ms": ordered[-1], "frame_min_ms": ordered[0]}


def window_run(args, xvfb, private, case):
    _, options, full = CASES[case]
    if full:
        path = settings_path(private)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write("[window]\nscale = 1\nfullscreen = true\n")
    watcher = MapWatcher(xvfb.display)
    extra_env = {"SDL_AUDIODRIVER": "no-such-driver"} if case == "silent" else None
    game = start_game(args, xvfb, private, options, extra_env)
    try:
        mapped = watcher.wait_for_map(15)
        watcher.close()
        game.open(settle=False)
        if full:
            game.wait_for_size(SCREEN_W, SCREEN_H, 10)
        else:
            size = SIZE * (int(options[1]) if options else 1)
            game.wait_for_size(size, size, 10)
        game.wait_for("title picture", 10, lambda p: any(p.raw), interval=0.005)
        titled = time.monotonic()
        result = {"startup_mapped_ms": 1000 * (mapped - game.started),
                  "startup_title_ms": 1000 * (titled - game.started)}
        time.sleep(1)  # past the first frames
        result["cpu_seconds"] = args.seconds
        result["cpu_title_pct"], result["sound_title_pct"], result["floor_title_pct"] = \
            cpu_share(game, args.seconds, args.wake_reference, 62)
        game.start_play()
        result["cpu_play_pct"], _, result["floor_play_pct"] = cpu_share(
            game, args.seconds, args.wake_reference, 20)
        if not in_play(game):
            raise BenchError("stage play ended while its processor time was measured")
        # Paused, the game waits for an event and should cost nothing at all.
        game.key("key", "p")
        time.sleep(0.5)
        result["cpu_paused_pct"], result["sound_paused_pct"], _ = cpu_share(game, args.seconds)
        paused = game.screenshot()
        game.key("key", "p")
        game.wait_for("play after the pause", 5, lambda p: p != paused, interval=0.005)
        result.update(pacing(game, args.tracer, args.frames, private))
        if not in_play(game):
            raise BenchError("stage play ended while its frames were timed")
        result["vmhwm_mib"] = int(proc_status(game.proc.pid, "VmHWM")) / 1024
        result["threads"] = int(proc_status(game.proc.pid, "Threads"))
        return result
    finally:
        game.stop()


def frame_bench(path):
    out = subprocess.run([path, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise BenchError("%s failed: %s" % (path, out.stderr))
    results = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        results[b["name"]] = b["real_time"] * scale
    return results


# --- Report ----------------------------------------------------------------------------------

def report(r):
    cases = [c for c in CASES if c in r["cases"]]
    runs = [r["cases"][c] for c in cases]
    base = r["cases"].get("1")

    def row(measure, cell, target=""):
        return (measure,) + tuple(cell(run, case) for run, case in zip(runs, cases)) + (target,)

    def mark(ok):
        return "" if ok else "  MISSED"

    def frame(key, digits=2):
        limit = TARGETS[key[:-len("_ms")]]
        return lambda run, _: "%.*f ms%s" % (digits, run[key],
                                             mark(abs(run[key] - FRAME_MS) <= limit))

    def cpu(key):
        def cell(run, case):
            text = "%.3f %%" % run[key]
            ok = run[key] <= TARGETS[key.replace("_pct", "")]
            if case not in ("1", "silent") and base is not None and base[key] > 0 and \
                    key != "cpu_paused_pct":
                ratio = run[key] / base[key]
                text += " (%.1fx)" % ratio
                ok = ok and ratio <= TARGETS["scaled_cost"]
            return text + mark(ok)
        return cell

    first = runs[0]
    rows = [("measure",) + tuple(CASES[c][0] for c in cases) + ("target",)]
    rows += [
        row("frame interval, median (%d frames, %s)" % (first["frames"], first["tracer"]),
            frame("frame_median_ms"), "50 +- %.1f ms" % TARGETS["frame_median"]),
        row("frame interval, mean", frame("frame_mean_ms", 3),
            "50 +- %.1f ms" % TARGETS["frame_mean"]),
        row("frame interval, 99th percentile", frame("frame_p99_ms"),
            "50 +- %.0f ms" % TARGETS["frame_p99"]),
        row("frame interval, maximum", lambda run, _: "%.2f ms" % run["frame_max_ms"]),
        row("frame interval, minimum", lambda run, _: "%.2f ms" % run["frame_min_ms"]),
        row("processor, title screen (%.0f s)" % first["cpu_seconds"], cpu("cpu_title_pct"),
            "<= %.2f %% of a core; scaled: <= %.1fx factor 1"
            % (TARGETS["cpu_title"], TARGETS["scaled_cost"])),
    ]
    if first.get("floor_title_pct") is not None:
        rows.append(row("  alongside, a loop that only wakes 62 times a second",
                        lambda run, _: "%.3f %%" % run["floor_title_pct"]))
    rows.append(row("  of which the sound device's thread",
                    lambda run, _: "%.3f %%" % run["sound_title_pct"]))
    rows += [
        row("processor, stage play (%.0f s)" % first["cpu_seconds"], cpu("cpu_play_pct"),
            "<= %.1f %% of a core; scaled: <= %.1fx factor 1"
            % (TARGETS["cpu_play"], TARGETS["scaled_cost"])),
    ]
    if first.get("floor_play_pct") is not None:
        rows.append(row("  alongside, a loop that only wakes 20 times a second",
                        lambda run, _: "%.3f %%" % run["floor_play_pct"]))
    rows.append(row("processor, paused in play (%.0f s)" % first["cpu_seconds"],
                    cpu("cpu_paused_pct"), "<= %.2f %% of a core" % TARGETS["cpu_paused"]))
    rows.append(row("  of which the sound device's thread",
                    lambda run, _: "%.3f %%" % run["sound_paused_pct"]))
    rows += [
        row("start to window mapped", lambda run, _: "%.0f ms%s" % (
            run["startup_mapped_ms"], mark(run["startup_mapped_ms"] < TARGETS["startup"])),
            "< %.0f ms" % TARGETS["startup"]),
        row("start to title on screen", lambda run, _: "%.0f ms" % run["startup_title_ms"]),
        row("peak resident memory (VmHWM)", lambda run, _: "%.1f MiB%s" % (
            run["vmhwm_mib"], mark(run["vmhwm_mib"] * 1.048576 < TARGETS["vmhwm"])),
            "< %.0f MB" % TARGETS["vmhwm"]),
        row("threads", lambda run, _: "%d" % run["threads"]),
    ]
    text = table(rows)

    silent = r["cases"].get("silent")
    if base is not None and silent is not None:
        cost = base["cpu_play_pct"] - silent["cpu_play_pct"]
        text += "\n\n" + table([
            ("the sound, in stage play at factor 1", "processor", "target", ""),
            ("sound on (SDL's dummy driver) less no sound device", "%+.3f %%" % cost,
             "<= %.1f %% of a core" % TARGETS["sound_play"],
             verdict(cost <= TARGETS["sound_play"])),
        ])

    work = [("frame work (no window)", "time", "target", "")]
    for name, us in sorted(r.get("frame_bench", {}).items()):
        if name.startswith("BM_RestoreState"):
            work.append(("state reset (%s)" % name, "%.3f us" % us, "", ""))
            continue
        whole = name.endswith("/1")
        work.append((name, "%.2f us" % us,
                     "< %.0f us" % TARGETS["frame_work"] if whole else "",
                     verdict(us < TARGETS["frame_work"]) if whole else ""))
    if len(work) > 1:
        text += "\n\n" + table(work)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the vorlimba binary")
    parser.add_argument("--frame-bench", help="the vorlimba_frame_bench binary")
    parser.add_argument("--frames", type=int, default=240, help="frames of play to time")
    parser.add_argument("--wake-reference", help="the vorlimba_wake_reference binary")
    parser.add_argument("--seconds", type=float, default=60, help="wall time per CPU sample")
    parser.add_argument("--cases", default="1,5,full,silent",
                        help="which runs, comma-separated: %s" % ", ".join(CASES))
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    cases = args.cases.split(",")
    unknown = [c for c in cases if c not in CASES]
    if unknown or not cases:
        print("window_bench: unknown cases: %s (known: %s)" % (" ".join(unknown),
                                                              ", ".join(CASES)), file=sys.stderr)
        return 1
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import")
               if shutil.which(t) is None]
    if missing:
        print("window_bench: missing tools: %s" % " ".join(missing), file=sys.stderr)
        return 1
    try:
        args.tracer = sleep_tracer()
    except BenchError as error:
        print("window_bench: %s" % error, file=sys.stderr)
        return 1

    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    results = {"date": time.strftime("%Y-%m-%d %H:%M %Z"), "machine": machine(),
               "load_before": load}
    results["cases"] = {}
    try:
        with tempfile.TemporaryDirectory(prefix="vorlimba-bench-") as private:
            xvfb = Xvfb(os.path.join(private, "xvfb.log"), SCREEN_W, SCREEN_H)
            wm = None
            try:
                wm, wm_log = start_openbox(xvfb, private, 15)
                wm_log.close()
                for case in cases:
                    # Each run with its own settings and runtime directory.
                    run_dir = os.path.join(private, "case-" + case)
                    os.mkdir(run_dir)
                    results["cases"][case] = window_run(args, xvfb, run_dir, case)
            finally:
                if wm is not None:
                    stop_process(wm)
                xvfb.stop()
        if args.frame_bench:
            results["frame_bench"] = frame_bench(args.frame_bench)
    except BenchError as error:
        print("window_bench: %s" % error, file=sys.stderr)
        return 1

    print("Vorlimba in its window under Xvfb (%dx%d, openbox), %s" % (SCREEN_W, SCREEN_H,
                                                                      results["date"]))
    print("machine: %s" % results["machine"])
    print("load average before the run: %s" % results["load_before"])
    print()
    print(report(results))
    save_figures(args.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
