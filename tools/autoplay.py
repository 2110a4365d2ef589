#!/usr/bin/env python3
"""Search-based player that plays Vorlimba through the headless simulator.

It grows a key script a few frames at a time. At each decision point it
builds a handful of candidate plans (stay, dodge, follow an invader's
column, follow the boss's hit zone), runs vorlimba-sim on the script so far
plus each plan's next frames, reads the trace of those frames and keeps the
plan that scores best: invaders killed and boss life taken, energy kept,
no shot or laser left falling on the cannon. Only the first few frames of
the winner are kept, then the search goes on from there. Space is held for
the whole of play, so the cannon fires whenever it may; over the credits it
only dodges, and after five seconds of them the window is closed.

With --jumpy it plays as a restless player would: Space is pressed anew
every other frame instead of held, and let go for two spans of 100 frames
in every three, so the game lasts longer, with many more key changes
(tests/fixtures/busy-game.keys, the run that links are measured with, is
made so).

The game is deterministic, so the script written at the end replays the
same run every time.

Usage: tools/autoplay.py [--sim PATH] [--out FILE] [--jumpy [--rests K]] [--jobs N]
"""

import argparse
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# Title iterations before Return goes down (16 ms each): the title stays
# on screen for about a second, so a picture of it can be taken.
TITLE_FRAMES = 60
RETURN_FRAMES = 3

COMMIT = 5     # frames kept from the winning plan at each decision
HORIZON = 40   # frames each plan is simulated for

STEP = 5       # the cannon's move per frame
X_MAX = 171

ENDING_TAIL = 100  # frames recorded over the credits before the close

LEFT, RIGHT, SPACE, RETURN = "Left", "Right", "Space", "Return"


class Sim:
    """Runs vorlimba-sim on a plan and returns the trace's last lines."""

    def __init__(self, path):
        self.path = path
        self.runs = 0

    def run(self, held, first):
        """held: list of key sets, one per iteration. Returns the parsed
        trace lines of iterations first .. len(held) - 1."""
        self.runs += 1
        script = events(held)
        proc = subprocess.run(
            [self.path, "--script", "-", "--iterations", str(len(held)),
             "--trace", "-"],
            input=script.encode(), stdout=subprocess.PIPE, check=True)
        want = len(held) - first
        lines = proc.stdout.rstrip(b"\n").rsplit(b"\n", want)[-want:]
        return [json.loads(line) for line in lines]


def events(held):
    """Key script text for a list of per-iteration held key sets."""
    out = []
    before = set()
    for i, now in enumerate(held):
        for key in sorted(before - now):
            out.append(f"{i} {key} up")
        for key in sorted(now - before):
            out.append(f"{i} {key} down")
        before = now
    return "\n".join(out) + "\n"


def follow(x, targets, step=STEP, fire=True):
    """Key sets that walk the cannon from x toward targets[k] in frame k.

    Over the credits the cannon moves twice a frame (step 10)."""
    keys = []
    slack = step // 2
    base = {SPACE} if fire else set()
    for tx in targets:
        if x < tx - slack and x < X_MAX:
            keys.append(frozenset(base | {RIGHT}))
            x = min(X_MAX, x + step)
        elif x > tx + slack and x > 0:
            keys.append(frozenset(base | {LEFT}))
            x = max(0, x - step)
        else:
            keys.append(frozenset(base))
    return keys


def in_play(d):
    return d["InGame"] == -1 and d["StageRunning"] == -1 and d["GameOverOn"] == 0


def shot_lead(y):
    """Frames a new shot needs to rise from the cannon to a target at y."""
    return max(1, (163 - y) // 7 + 1)


def candidates(state, base):
    """Target tracks (one x per horizon frame) worth trying from state.

    base is the trace of the plan that stands still; it tells where the
    invaders and the boss will be in the coming frames."""
    x = state["PlayerX"]
    n = len(base)

    def at(k):
        return base[min(max(k, 0), n - 1)]

    tracks = {"stay": [x] * n}
    for dx in (-30, -15, 15, 30):
        tracks[f"dodge{dx:+d}"] = [min(X_MAX, max(0, x + dx))] * n

    invaders = [("A", j) for j in range(21)] + [("B", j) for j in range(7)]
    seen = []
    for form, j in invaders:
        rec = state["Invaders" + form][j]
        if rec[1] != -1:
            continue
        lead = shot_lead(rec[3])
        track = []
        for k in range(n):
            fut = at(k + lead)["Invaders" + form][j]
            track.append(min(X_MAX, max(0, fut[2] + 4 - 5)))
        seen.append((abs(track[0] - x), f"{form}{j}", track))
    # The nearest few columns are enough: a far one is reached by
    # following a near one first.
    seen.sort()
    columns = set()
    for _, name, track in seen:
        if track[0] in columns:
            continue
        columns.add(track[0])
        tracks[name] = track
        if len(columns) >= 6:
            break

    if state["Stage"] == 3 and state["BossAlive"] == -1:
        # The boss is hit when the shot rises within BossX+15..BossX+44;
        # its laser covers BossX+25..BossX+36, so the edges of the hit zone
        # are the safe places to stand.
        for off in (11, 14, 24, 38):
            track = []
            for k in range(n):
                b = at(k + shot_lead(at(k)["BossY"] + 39))
                track.append(min(X_MAX, max(0, b["BossX"] + off)))
            tracks[f"boss{off}"] = track
    return tracks


def danger(d):
    """How badly the shots and the laser still falling threaten the cannon
    at the end of a plan, in energy points."""
    px, py = d["PlayerX"], d["PlayerY"]
    shields = [(k[1], k[2]) for k in d["Shields"] if k[0] == -1]

    def covered(sx, sy):
        return any(kx <= sx <= kx + 7 and ky > sy for kx, ky in shields)

    total = 0.0
    for s in d["ShotsA"]:
        if s[0] == -1 and s[2] < py + 6 and px <= s[1] <= px + 8:
            if not covered(s[1], s[2]):
                total += 20 * (1.0 if py - s[2] < 40 else 0.5)
    for s in d["ShotsB"]:
        if s[0] == -1 and s[2] < py + 6:
            frames = max(0, (py - s[2]) // 4)
            ax = s[1] + s[3] * frames
            if ax < px + 9 and px < ax + 5 and not covered(ax, s[2]):
                total += 40 * (1.0 if py - s[2] < 50 else 0.5)
    if d["LaserOn"] == -1 and d["LaserX"] < px + 9 and px < d["LaserX"] + 12:
        total += 80
    if d["BossAlive"] == -1 and d["BossAttacking"] == -1 and d["LaserOn"] == 0:
        lx = d["BossX"] + 25
        if lx < px + 9 and px < lx + 12:
            total += 80
    return total


def score(state, lines):
    """Value of a plan's frames, seen from state, the frame before them."""
    value = 0.0
    prev = state
    for t, d in enumerate(lines):
        w = 1.0 - t / (2.0 * len(lines))
        if d["GameOverOn"] == -1 or d["InGame"] == 0:
            return -1e9
        if d["EndingOn"] == -1 and prev["EndingOn"] == 0:
            # The sooner the better, but not at any price in energy: the
            # ending lasts as many seconds as the gauge still holds.
            return value + 1e6 - 20 * t
        if d["Stage"] != prev["Stage"]:
            value += 20000 * w
        elif in_play(d) and in_play(prev):
            drop = prev["Energy"] - d["Energy"]
            if drop >= 20:
                value -= 15 * drop
            kills = prev["InvadersLeft"] - d["InvadersLeft"]
            value += 100 * w * kills
            if d["Stage"] == 3:
                value += 150 * w * max(0, prev["BossLife"] - d["BossLife"])
        prev = d
    end = lines[-1]
    if not in_play(end):
        return value
    value -= 10 * danger(end)
    # Tie-break: stand where a shot can do some good.
    px = end["PlayerX"] + 5
    aims = [a[2] + 4 for a in end["InvadersA"] + end["InvadersB"] if a[1] == -1]
    if end["Stage"] == 3 and end["BossAlive"] == -1:
        aims = [end["BossX"] + 16, end["BossX"] + 43]
    if aims:
        value -= 0.5 * min(abs(px - a) for a in aims)
    return value


def milestones(sim, held):
    """Iterations at which the scenes of the run begin."""
    lines = sim.run(held, 0)
    found = {}
    prev = None
    for d in lines:
        i = d["i"]
        if prev is not None:
            if in_play(d) and not in_play(prev) and d["EndingOn"] == 0:
                found.setdefault(f"stage {d['Stage']} play starts", i)
            if d["Stage"] != prev["Stage"] and d["InGame"] == -1:
                found.setdefault(f"stage {d['Stage']} card", i)
            if d["Stage"] == 3 and prev["BossAlive"] == -1 and d["BossAlive"] == 0:
                found.setdefault("boss dies", i)
            if d["EndingOn"] == -1 and prev["EndingOn"] == 0:
                found.setdefault("ending starts", i)
            if d["InGame"] == -1 and prev["InGame"] == 0:
                found.setdefault("game starts", i)
        prev = d
    return found, lines


def jumpy(keys, first, rests=2):
    """A plan's key sets, the first for iteration `first`, with Space let go every other
    frame and for `rests` spans of 100 frames in every `rests` + 1."""
    return [ks - {SPACE} if (first + k) % 2 == 1 or ((first + k) // 100) % (rests + 1) != 0
            else ks for k, ks in enumerate(keys)]


def play(sim, log, restless=False, rests=2, jobs=None):
    held = [frozenset()] * TITLE_FRAMES + [frozenset((RETURN,))] * RETURN_FRAMES
    pool = ThreadPoolExecutor(max_workers=jobs or min(16, os.cpu_count() or 4))
    started = time.time()
    ending = None
    while True:
        pos = len(held)
        idle_keys = [frozenset() if ending is not None else frozenset((SPACE,))] * HORIZON
        base = sim.run(held + idle_keys, pos - 1)
        state, base = base[0], base[1:]
        if state["EndingOn"] == -1:
            # Over the credits the cannon still dodges what the dead boss
            # and the unseen B invaders leave falling; then the window closes.
            ending = pos - 1 if ending is None else ending
            if pos - ending > ENDING_TAIL:
                return held
        if state["GameOverOn"] == -1 or state["InGame"] == 0:
            raise SystemExit(f"the game was lost at iteration {pos - 1}")
        if not in_play(state):
            # A stage card: nothing to decide until play begins.
            skip = next((k for k, d in enumerate(base) if in_play(d)), len(base) - 1)
            held += idle_keys[: skip + 1]
            continue

        tracks = candidates(state, base)
        # Over the credits the cannon holds its fire, so the text stays clean.
        ending_on = state["EndingOn"] == -1
        step = 2 * STEP if ending_on else STEP
        plans = {name: follow(state["PlayerX"], track, step, fire=not ending_on)
                 for name, track in tracks.items()}
        if restless:
            plans = {name: jumpy(keys, pos, rests) for name, keys in plans.items()}
        names = list(plans)
        results = pool.map(lambda name: sim.run(held + plans[name], pos), names)
        best = max(zip(names, results), key=lambda nr: score(state, nr[1]))
        held += plans[best[0]][:COMMIT]
        if log and pos % 100 < COMMIT:
            print(f"  {pos:5d} stage {state['Stage']} left {state['InvadersLeft']:2d} "
                  f"energy {state['Energy']:3d} boss {state['BossLife']:2d} "
                  f"x {state['PlayerX']:3d} plan {best[0]}  "
                  f"({time.time() - started:.0f} s, {sim.runs} runs)", file=sys.stderr)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sim", default=os.environ.get(
        "VORLIMBA_SIM", os.path.join(root, "build", "tools", "vorlimba-sim")))
    ap.add_argument("--out", default=os.path.join(root, "tests", "fixtures", "whole-game.keys"))
    ap.add_argument("--quiet", action="store_true")
    ap.add_argument("--jumpy", action="store_true",
                    help="tap Space and hold it back at times: a longer, busier game")
    ap.add_argument("--rests", type=int, default=2,
                    help="with --jumpy: the spans of 100 frames Space is held back in every "
                    "one more (default 2: two in every three); more makes a longer game")
    ap.add_argument("--jobs", type=int, default=None,
                    help="simulator runs at once (default: the processors, at most 16)")
    args = ap.parse_args()

    sim = Sim(args.sim)
    started = time.time()
    held = play(sim, not args.quiet, args.jumpy, args.rests, args.jobs)
    found, _ = milestones(sim, held)

    header = [
        "# Vorlimba: a whole game, from the title through stages 1 and 2 to the",
        "# stage-3 boss's death and the ending's credits, then the window is closed.",
        "# made by tools/autoplay.py (a search-based player over vorlimba-sim);",
        "# regenerate with: tools/autoplay.py --sim build/tools/vorlimba-sim"
        + (" --jumpy" if args.jumpy else "")
        + (f" --rests {args.rests}" if args.jumpy and args.rests != 2 else ""),
        "#",
    ]
    for name, i in sorted(found.items(), key=lambda kv: kv[1]):
        header.append(f"# iteration {i:5d}: {name}")
    header.append(f"# iteration {len(held):5d}: close (the trace ends with the iteration before)")
    body = events(held) + f"{len(held)} close\n"
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(header) + "\n" + body)

    for name, i in sorted(found.items(), key=lambda kv: kv[1]):
        print(f"{i:6d}  {name}")
    print(f"{len(held):6d}  close")
    print(f"wrote {args.out} ({sim.runs} simulator runs, {time.time() - started:.0f} s)")


if __name__ == "__main__":
    main()
