"""Soak: many long runs with seeded random key scripts (held runs and taps of all four keys,
Return now and then to start the next game), with the game's invariants checked on every line
of every trace. Built with the sanitizers, it also catches any write outside the arrays or the
playfield. A few pictures per run exercise the rasteriser, and every run that reaches stage 2
or 3 is run again with every frame drawn up to its last frame there, so that a fault in
drawing what those stages draw (the boss, the laser, B shots that fly off the sides) shows."""
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

import keyscript

SIM = sys.argv[1]


def prefixes(path):
    """A quarter of the runs start from the title; the others first replay the whole-game
    script up to stage 2's play, stage 3's play or the ending; random keys take over there."""
    events, milestones = keyscript.read(path)
    cuts = [milestones["stage 2 play starts"], milestones["stage 3 play starts"],
            milestones["ending starts"]]
    return [([], 0)] + [(keyscript.before(events, at), at) for at in cuts]


PREFIXES = prefixes(sys.argv[2])
RUNS = int(os.environ.get("SOAK_RUNS", "12"))
ITERATIONS = int(os.environ.get("SOAK_ITERATIONS", "20000"))

FLAGS = ["InGame", "StageRunning", "GameOverOn", "EndingOn", "PlayerHit", "PlayerShown",
         "BossAlive", "BossAttacking", "BossExploding", "LaserOn"]
PICTURE_SIZE = {"atlas": (164, 63), "title": (360, 180)}
ARRAYS = {"PlayerShots": (2, 5), "ShotsA": (30, 5), "ShotsB": (20, 5), "InvadersA": (21, 4),
          "InvadersB": (7, 4), "Shields": (90, 3)}
FLAG_VALUES = {0, -1}
FLAG_FIELDS = {"PlayerShots": [0], "ShotsA": [0], "ShotsB": [0], "InvadersA": [0, 1],
               "InvadersB": [0, 1], "Shields": [0]}


def make_script(rng, iterations, start):
    events = []
    for key in ("Left", "Right", "Space"):
        i = start + rng.randrange(0, 200)
        while i < iterations:
            if rng.random() < 0.25:
                events.append((i, "%s tap" % key))
                i += rng.randrange(1, 30)
                continue
            held = rng.choice([rng.randrange(1, 8), rng.randrange(8, 60), rng.randrange(60, 400)])
            events.append((i, "%s down" % key))
            events.append((i + held, "%s up" % key))
            i += held + rng.choice([0, rng.randrange(1, 20), rng.randrange(20, 300)])
    i = start
    while i < iterations:
        held = rng.randrange(1, 4)
        events.append((i, "Return down"))
        events.append((i + held, "Return up"))
        i += rng.randrange(300, 4000)
    events.sort(key=lambda e: e[0])
    return "".join("%d %s\n" % e for e in events)


def shape_ok(records, count, width):
    return len(records) == count and all(len(r) == width for r in records)


def check_line(line, n, previous):
    problems = []
    if line["i"] != n:
        problems.append("iteration %s where %d was due" % (line["i"], n))
    if not 0 <= line["PlayerX"] <= 171:
        problems.append("PlayerX %d" % line["PlayerX"])
    if not -90 <= line["Drift"] <= 70:
        problems.append("Drift %d" % line["Drift"])
    if line["ShotSlotLimit"] > 19:
        problems.append("ShotSlotLimit %d" % line["ShotSlotLimit"])
    for flag in FLAGS:
        if line[flag] not in (0, -1):
            problems.append("%s %d" % (flag, line[flag]))
    for name, (count, width) in ARRAYS.items():
        records = line[name]
        if not shape_ok(records, count, width):
            problems.append("%s has the wrong shape" % name)
            continue
        for f in FLAG_FIELDS[name]:
            if not {r[f] for r in records} <= FLAG_VALUES:
                bad = [k for k, r in enumerate(records) if r[f] not in FLAG_VALUES]
                problems.append("%s%s: flag %d is not 0 or -1" % (name, bad, f))
    for draw in line["draws"]:
        source, dx, dy, w, h, sx, sy = draw
        pw, ph = PICTURE_SIZE[source]
        if not (0 <= sx and 0 <= sy and sx + w <= pw and sy + h <= ph and w > 0 and h > 0):
            problems.append("a draw outside its picture: %s" % draw)
    if previous is not None:
        step = (line["t"] - previous["t"]) % 2**32
        if not 16 <= step < 1000:
            problems.append("the clock moved %d ms in one iteration" % step)
        if line["rnd"] < previous["rnd"]:
            problems.append("rnd went back")
    return problems


def soak(seed):
    rng = random.Random(seed)
    clock_start = rng.choice([0, rng.randrange(2**32), 2**32 - rng.randrange(1, 200000)])
    prefix, start = PREFIXES[seed % len(PREFIXES)]
    script = "".join(l + "\n" for l in prefix) + make_script(rng, ITERATIONS, start)
    pictures = tempfile.mkdtemp(prefix="vorlimba-soak-")
    args = [SIM, "--script", "-", "--iterations", str(ITERATIONS), "--trace", "-",
            "--clock-start", str(clock_start), "--png", pictures,
            "--png-every", str(ITERATIONS // 4 + rng.randrange(1, 100))]
    p = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    p.stdin.write(script.encode())
    p.stdin.close()
    problems, previous, n, seen, last_drawn = [], None, 0, set(), None
    for raw in p.stdout:
        line = json.loads(raw)
        for problem in check_line(line, n, previous):
            if len(problems) < 10:
                problems.append("iteration %d: %s" % (n, problem))
        seen.add((line["InGame"], line["Stage"], line["EndingOn"]))
        if line["InGame"] != 0 and line["Stage"] in (2, 3):
            last_drawn = n
        previous, n = line, n + 1
    err = p.stderr.read().decode("utf-8", "replace")
    status = p.wait()
    if status != 0:
        problems.append("the simulator ended with %d: %s" % (status, err[-2000:]))
    if n != ITERATIONS and status == 0:
        problems.append("%d trace lines, not %d" % (n, ITERATIONS))
    pngs = [f for f in os.listdir(pictures) if f.endswith(".png")]
    shutil.rmtree(pictures)
    if status == 0 and len(pngs) < 4:
        problems.append("only %d pictures" % len(pngs))
    if status == 0 and last_drawn is not None:
        problems += draw_every_frame(script, clock_start, last_drawn + 1)
    return seed, clock_start, problems, seen


def draw_every_frame(script, clock_start, iterations):
    """The same run again, with the picture of every frame composed and written."""
    pictures = tempfile.mkdtemp(prefix="vorlimba-soak-frames-")
    try:
        result = subprocess.run(
            [SIM, "--script", "-", "--iterations", str(iterations), "--clock-start",
             str(clock_start), "--png", pictures, "--png-every", "1"],
            input=script.encode(), capture_output=True, timeout=500)
        written = len(os.listdir(pictures))
    finally:
        shutil.rmtree(pictures)
    if result.returncode != 0:
        return ["drawing every frame, the simulator ended with %d: %s"
                % (result.returncode, result.stderr.decode("utf-8", "replace")[-2000:])]
    if written != iterations:
        return ["drawing every frame wrote %d pictures, not %d" % (written, iterations)]
    return []


def main():
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for seed, clock_start, problems, seen in pool.map(soak, range(1, RUNS + 1)):
            scenes = sorted("title" if g == 0 else "stage %d%s" % (s, " ending" if e else "")
                            for g, s, e in seen)
            print("seed %d (clock from %d): %s; scenes: %s" % (
                seed, clock_start, "FAIL" if problems else "ok", ", ".join(sorted(set(scenes)))))
            for problem in problems:
                print("   ", problem)
            failed = failed or bool(problems)
    if failed:
        sys.exit("the soak found faults")


main()
