#!/usr/bin/env python3
"""The simulator's sound: --cues and --wav over the whole-game script, and their rules.

The whole game's cues are pinned in golden/whole-game.cues and its sound track's SHA-256 in
golden/whole-game.wav.sha256 (rewrite both with --update, and listen to the track before
committing it). Besides, the cues fall where the script's milestones say, the track's samples
start where the trace's clock says, and bad outputs are told as errors.

    sound.py VORLIMBA_SIM WHOLE_GAME_KEYS GOLDEN_DIR [--update]
    sound.py VORLIMBA_SIM --limit    (a run longer than a WAV file can hold: 2.8 million passes)
"""

import hashlib
import json
import os
import struct
import sys
import tempfile

import keyscript
import simrun

RATE = 48000


def read_wav(path):
    """The samples of a 16-bit mono 48 kHz WAV file, checking its header."""
    with open(path, "rb") as f:
        data = f.read()
    riff, size, wave, fmt, fmt_size, form, channels, rate, byte_rate, align, bits, tag, n = \
        struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
    header = (riff, wave, fmt, fmt_size, form, channels, rate, byte_rate, align, bits, tag)
    expected = (b"RIFF", b"WAVE", b"fmt ", 16, 1, 1, RATE, 2 * RATE, 2, 16, b"data")
    if header != expected or size != len(data) - 8 or n != len(data) - 44:
        raise AssertionError(f"{path}: a bad header {header}, sizes {size}/{n} of {len(data)}")
    return struct.unpack(f"<{n // 2}h", data[44:])


def first_sound(samples, start=0):
    return next((i for i in range(start, len(samples)) if samples[i] != 0), None)


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)


def limit(sim):
    """The title alone, 16 ms a pass, until its track would need more than 4 GiB: the first
    pass too many is the 2796078th (its track would end at 44739248 ms)."""
    with tempfile.TemporaryDirectory(prefix="vorlimba-sound-") as tmp:
        wav = os.path.join(tmp, "long.wav")
        status, _, err = simrun.run(sim, ["--iterations", "2796078", "--wav", wav])
        if status != 1 or "4 GiB" not in err or os.path.exists(wav):
            sys.exit(f"a track too long: exit {status}, {err.strip()!r}, "
                     f"file left: {os.path.exists(wav)}")


def main():
    if sys.argv[2:] == ["--limit"]:
        limit(sys.argv[1])
        return
    sim, script, golden = sys.argv[1], sys.argv[2], sys.argv[3]
    update = "--update" in sys.argv[4:]
    _, milestones = keyscript.read(script)
    iterations = milestones["close"] + 100
    check = Checks()

    with tempfile.TemporaryDirectory(prefix="vorlimba-sound-") as tmp:
        path = lambda name: os.path.join(tmp, name)
        status, out, err = simrun.run(sim, ["--script", script, "--iterations", str(iterations),
                                            "--cues", path("cues"), "--wav", path("a.wav"),
                                            "--trace", "-"])
        if status != 0:
            sys.exit(f"vorlimba-sim failed ({status}): {err.strip()}")
        frames = simrun.parse_trace(out)
        with open(path("cues"), encoding="utf-8") as f:
            cues_text = f.read()
        with open(path("a.wav"), "rb") as f:
            wav_hash = hashlib.sha256(f.read()).hexdigest()

        golden_cues = os.path.join(golden, "whole-game.cues")
        golden_hash = os.path.join(golden, "whole-game.wav.sha256")
        if update:
            with open(golden_cues, "w", encoding="utf-8") as f:
                f.write(cues_text)
            with open(golden_hash, "w", encoding="utf-8") as f:
                f.write(wav_hash + "\n")
            print(f"wrote {golden_cues} and {golden_hash}")
            return
        with open(golden_cues, encoding="utf-8") as f:
            check.expect(cues_text == f.read(), "the whole game's cues differ from "
                         "golden/whole-game.cues")
        with open(golden_hash, encoding="utf-8") as f:
            check.expect(wav_hash == f.read().strip(),
                         f"the whole game's sound track has changed (SHA-256 {wav_hash})")

        # The lines: in iteration order, each with cues in their order, spelt as they are.
        order = ["stage", "march", "shot", "invader", "shield", "boss-hit", "boss-down",
                 "laser", "hit", "gameover", "ending"]
        cues = {}
        for line in cues_text.splitlines():
            entry = json.loads(line)
            check.expect(line == json.dumps(entry), f"a line not in the form of the others: {line}")
            check.expect(list(entry) == ["i", "cues"] and entry["cues"] and
                         entry["cues"] == sorted(entry["cues"], key=order.index),
                         f"a bad line: {line}")
            check.expect(entry["i"] not in cues and all(entry["i"] > i for i in cues),
                         f"iteration {entry['i']} out of order")
            cues[entry["i"]] = entry["cues"]
        at = lambda cue: [i for i, names in cues.items() if cue in names]
        check.expect(at("stage") == [milestones["game starts"], milestones["stage 2 card"],
                                     milestones["stage 3 card"]],
                     f"the stage jingles come at {at('stage')}")
        check.expect(at("boss-down") == [milestones["boss dies"]],
                     f"the boss goes down at {at('boss-down')}")
        check.expect(at("ending") == [milestones["ending starts"]],
                     f"the ending's tune comes at {at('ending')}")
        check.expect(at("gameover") == [] and at("hit") == [], "the player is never hit")
        for cue in ["march", "shot", "invader", "shield", "boss-hit", "laser"]:
            check.expect(len(at(cue)) > 0, f"no {cue} in the whole game")

        # The track: from the first show at load to 2 s after the last frame; each sound starts
        # when its pass's frame is first shown. The stage's jingle (a title pass, shown by its
        # pump) is the first sound; the first sound after it starts with pass 83, a game pass
        # whose frame shows early: at the clock of pump 82, when pass 83 begins.
        samples = read_wav(path("a.wav"))
        t = {d["i"]: d["t"] for d in frames}
        check.expect(len(samples) == (frames[-1]["t"] + 2000) * RATE // 1000,
                     f"{len(samples)} samples for a run whose last frame is at {frames[-1]['t']}")
        start = milestones["game starts"]
        first = first_sound(samples)
        check.expect(first is not None and t[start] * 48 <= first < t[start] * 48 + 48,
                     f"the first sound starts at sample {first}, not at {t[start] * 48}")
        after_jingle = first_sound(samples, t[start] * 48 + RATE // 2)
        check.expect(min(i for i in cues if i > start) == 83 and after_jingle is not None and
                     t[82] * 48 <= after_jingle < t[82] * 48 + 48,
                     f"the sound after the jingle starts at sample {after_jingle}, "
                     f"not at {t[82] * 48}")

        # The same run gives the same bytes, wherever the 32-bit clock starts and wraps.
        status, _, err = simrun.run(sim, ["--script", script, "--iterations", str(iterations),
                                          "--clock-start", "4294960000", "--wav", path("b.wav")])
        with open(path("b.wav"), "rb") as f:
            check.expect(status == 0 and hashlib.sha256(f.read()).hexdigest() == wav_hash,
                         f"a clock that wraps changes the sound track ({status}: {err.strip()})")

        # Bad outputs: errors (exit 1, naming the path), and no sound track is left behind.
        for args, words in [
            (["--wav", path("no/such/dir/x.wav")], "cannot write the sound track"),
            (["--cues", path("no/such/dir/x")], "cannot write the cues"),
            (["--cues", tmp], "cannot write the cues"),
            (["--wav", tmp], "cannot write the sound track"),
        ]:
            status, _, err = simrun.run(sim, ["--script", script, "--iterations", "100"] + args)
            check.expect(status == 1 and words in err and err.count("\n") == 1,
                         f"{args}: exit {status}, {err.strip()!r}")
        status, _, err = simrun.run(sim, ["--iterations", "5", "--trace", "-", "--cues", "-"])
        check.expect(status == 2 and "standard output" in err, f"two writers of one stdout: {status}")
        status, _, err = simrun.run(sim, ["--iterations", "5", "--cues", path("x"),
                                          "--cues", path("y")])
        check.expect(status == 2 and "twice" in err, f"--cues twice: {status}")
        status, _, err = simrun.run(sim, ["--iterations", "0", "--wav", path("bad.wav")])
        check.expect(status == 2 and not os.path.exists(path("bad.wav")),
                     "a bad command line makes a sound track")

    for failure in check.failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
