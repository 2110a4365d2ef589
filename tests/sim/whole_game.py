#!/usr/bin/env python3
"""Replays the whole-game key script and checks that every milestone its header lists still
comes at the same iteration: the game start, each stage's card and play, the boss's death,
the ending, and the close. The script plays the game from the title to the credits, so any
change to how the game plays shows here as a moved or missing milestone. Every frame's
picture is drawn on the way, so that (in the sanitizer build) a fault in drawing any scene of
the game shows.

    whole_game.py VORLIMBA_SIM KEY_SCRIPT
"""

import json
import os
import subprocess
import sys
import tempfile

import keyscript

# For each milestone of the header, what first becomes true of the trace at its iteration.
MILESTONES = {
    "game starts": lambda d: d["InGame"] == -1,
    "stage 1 play starts": lambda d: d["Stage"] == 1 and d["StageRunning"] == -1,
    "stage 2 card": lambda d: d["Stage"] == 2,
    "stage 2 play starts": lambda d: d["Stage"] == 2 and d["StageRunning"] == -1,
    "stage 3 card": lambda d: d["Stage"] == 3,
    "stage 3 play starts": lambda d: d["Stage"] == 3 and d["StageRunning"] == -1,
    "boss dies": lambda d: d["Stage"] == 3 and d["StageRunning"] == -1 and d["BossAlive"] == 0,
    "ending starts": lambda d: d["EndingOn"] == -1,
}


def main():
    sim, script = sys.argv[1], sys.argv[2]
    _, milestones = keyscript.read(script)
    close_at = milestones.get("close")
    expected = {what: at for what, at in milestones.items() if what in MILESTONES}
    if len(expected) != len(MILESTONES) or close_at is None:
        sys.exit(f"{script}: the header must list every milestone and the close")

    with tempfile.TemporaryDirectory(prefix="vorlimba-whole-game-") as pictures:
        run = subprocess.run([sim, "--script", script, "--iterations", str(close_at + 100),
                              "--trace", "-", "--png", pictures, "--png-every", "1"],
                             capture_output=True, text=True, check=False)
        drawn = len(os.listdir(pictures))
    if run.returncode != 0:
        sys.exit(f"vorlimba-sim failed ({run.returncode}): {run.stderr.strip()}")
    if drawn != close_at:
        sys.exit(f"{drawn} pictures were drawn, not one for each of the {close_at} frames")
    frames = [json.loads(line) for line in run.stdout.splitlines()]

    failures = []
    for what, at in expected.items():
        first = next((d["i"] for d in frames if MILESTONES[what](d)), None)
        if first != at:
            failures.append(f"{what}: expected at iteration {at}, came at {first}")
    # The close ends the run after the frame of the iteration before it.
    if frames[-1]["i"] != close_at - 1:
        failures.append(f"close: the trace should end at {close_at - 1}, ends at {frames[-1]['i']}")
    # The player never lost the game on the way.
    if any(d["GameOverOn"] == -1 for d in frames):
        failures.append("the game was lost on the way")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"whole game: {len(expected)} milestones and the close at their iterations")


if __name__ == "__main__":
    main()
