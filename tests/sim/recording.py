"""Recordings replayed by the simulator: while a recording lasts, the timer ticks exactly at its
tick lines and nowhere else; once its last line has been delivered the game goes on live, the
next tick due 1000 ms after that pump. A run written down as a recording (its keys and the
ticks its clock gave) replays to the same trace, and on any clock to the same game.

    recording.py VORLIMBA_SIM SOURCE_DIR
"""
import glob
import os
import sys

import keyscript
from simrun import check, failures, parse_trace, run

SIM, SOURCE = sys.argv[1], sys.argv[2]


def event_lines(script):
    return [line.strip() for line in script.splitlines()
            if line.strip() and not line.strip().startswith("#")]


def expected_ticks(script, trace, clock_start):
    """The iterations whose pump runs the timer, by the rules: a recording's tick lines up to
    its last line, the clock after it."""
    lines = event_lines(script)
    recorded = {int(line.split()[0]) for line in lines if line.split()[1] == "tick"}
    last = int(lines[-1].split()[0])
    # Live, the timer is due 1000 ms after the last recorded pump (the load, for iteration 0).
    due = ((clock_start if last == 0 else trace[last - 1]["t"]) + 1000) % 2**32
    ticks = []
    for line in trace:
        i, t = line["i"], line["t"]
        if i + 1 <= last:
            if i + 1 in recorded:
                ticks.append(i)
        elif (t - due) % 2**32 < 2**31:
            ticks.append(i)
            while (t - due) % 2**32 < 2**31:
                due = (due + 1000) % 2**32
    return ticks


def seen_ticks(trace):
    """The iterations whose line shows a tick: SecondTicks one more than the line before."""
    before = 0
    ticks = []
    for line in trace:
        if line["SecondTicks"] == before + 1:
            ticks.append(line["i"])
        before = line["SecondTicks"]
    return ticks


def replay(script, iterations, clock_start=0):
    status, out, err = run(SIM, ["--script", "-", "--trace", "-", "--iterations", str(iterations),
                                 "--clock-start", str(clock_start)], stdin=script.encode())
    check(status == 0 and err == "", "replay: exit %d, %r" % (status, err))
    return parse_trace(out)


GAME = "0 recording\n0 Return down\n1 Return up\n"
RECORDINGS = [
    # (name, recording, iterations, clock start). None of these runs resets SecondTicks after
    # the game's start at iteration 0, so every tick shows in it.
    ("ticks where the clock has none, then live",
     GAME + "3 tick\n4 tick\n9 tick\n10 tick\n11 tick\n37 tick\n60 Left down\n81 Left up\n",
     200, 0),
    ("the last line a tick", GAME + "2 tick\n3 tick\n50 tick\n", 150, 0),
    ("no tick at all for 15 seconds", GAME + "300 Right down\n", 360, 0),
    ("only the mark: live from the load", "0 recording\n", 200, 0),
    ("the title, near the clock's wrap", "0 recording\n5 tick\n6 tick\n40 tick\n", 200,
     4294967000),
    ("a close ends it", GAME + "2 tick\n6 tick\n10 close\n", 100, 0),
]
for name, script, iterations, clock_start in RECORDINGS:
    trace = replay(script, iterations, clock_start)
    want = expected_ticks(script, trace, clock_start)
    got = seen_ticks(trace)
    check(got == want, "%s: ticks at %s, expected %s" % (name, got, want))
    # The recording leaves the clock alone: a title frame takes 16 ms, a game frame 50 ms.
    steps = {(b["t"] - a["t"]) % 2**32 for a, b in zip(trace, trace[1:])}
    check(steps <= {16, 50}, "%s: frames %s ms apart" % (name, sorted(steps)))
    close = [line for line in event_lines(script) if line.endswith("close")]
    length = int(close[0].split()[0]) if close else iterations
    check(len(trace) == length, "%s: %d lines, expected %d" % (name, len(trace), length))

# The first recording's ticks are not the clock's: without its mark and tick lines, the same
# keys tick elsewhere. In play the energy gauge drops by one at each of them and only there.
name, script, iterations, _ = RECORDINGS[0]
keys_only = "\n".join(l for l in event_lines(script) if "tick" not in l and "recording" not in l)
clocked = replay(keys_only + "\n", iterations)
recorded = replay(script, iterations)
check(seen_ticks(clocked) != seen_ticks(recorded), "%s: the clock gives the same ticks" % name)
for a, b in zip(recorded, recorded[1:]):
    if a["StageRunning"] == -1:
        drop = a["Energy"] - b["Energy"]
        check(drop == (1 if b["i"] in seen_ticks(recorded) else 0),
              "%s: Energy %d -> %d at %d" % (name, a["Energy"], b["Energy"], b["i"]))
# The card stands until the second tick: here, two pumps after the first.
started = next(line["i"] for line in recorded if line["StageRunning"] == -1)
check(started == 4, "%s: play starts at %d, not 4" % (name, started))


def as_recording(path, trace, clock_start):
    """The script at `path` rewritten as a recording of the run it gave: its keys and, for
    each pump the timer ran at, a tick line for the next iteration."""
    events, _ = keyscript.read(path)
    due = (clock_start + 1000) % 2**32
    ticks = []
    for line in trace:
        if (line["t"] - due) % 2**32 < 2**31:
            ticks.append("%d tick" % (line["i"] + 1))
            while (line["t"] - due) % 2**32 < 2**31:
                due = (due + 1000) % 2**32
    lines = sorted(events + ticks, key=lambda e: int(e.split()[0]))
    return "# made from %s\n0 recording\n" % os.path.basename(path) + "\n".join(lines) + "\n"


# Every golden replay and the whole game, played by the clock and written down as recordings:
# the recording replays the same trace, and with another clock the same game.
scripts = sorted(glob.glob(os.path.join(SOURCE, "tests", "sim", "golden", "*.keys")))
scripts.append(os.path.join(SOURCE, "tests", "fixtures", "whole-game.keys"))
for path in scripts:
    name = os.path.basename(path)
    header = open(path, encoding="utf-8").read()
    iterations = 1400
    for line in header.splitlines():
        if line.startswith("# iterations:"):
            iterations = int(line.split(":")[1])
    status, out, err = run(SIM, ["--script", path, "--trace", "-", "--iterations",
                                 str(iterations)])
    check(status == 0, "%s: exit %d, %r" % (name, status, err))
    original = out.decode("utf-8")
    recording = as_recording(path, parse_trace(original), 0)
    check(recording.count(" tick\n") >= 2, "%s: the run has ticks" % name)
    status, out, err = run(SIM, ["--script", "-", "--trace", "-", "--iterations",
                                 str(iterations)], stdin=recording.encode())
    check(status == 0 and out.decode("utf-8") == original,
          "%s: the recording replays another trace (%d, %r)" % (name, status, err))
    status, out, err = run(SIM, ["--script", "-", "--trace", "-", "--iterations", str(iterations),
                                 "--clock-start", "4294966000"], stdin=recording.encode())
    moved, want = parse_trace(out), parse_trace(original)
    same = [{**a, "t": 0} == {**b, "t": 0} for a, b in zip(want, moved)]
    check(status == 0 and len(moved) == len(want) and all(same),
          "%s: on another clock the game differs from iteration %s" %
          (name, same.index(False) if False in same else len(same)))

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all recording checks passed")
