"""Golden replays: each golden/NAME.keys is run and its trace compared, line by line, with the
committed golden/NAME.jsonl.

A script's header comments say how to run it:
    # iterations: N        the run's length (required)
    # record: A..B         only iterations A to B are kept in the expected trace
    # clock-start: MS      the virtual clock's start
Before any comparison, golden_facts.py checks that the run shows what the replay is about;
with --update the expected traces are then written instead of compared.
"""
import glob
import json
import os
import re
import sys

import golden_facts
from simrun import run


def settings(path):
    found = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"\s*#\s*(iterations|record|clock-start):\s*(\S+)\s*$", line)
        if m:
            found[m.group(1)] = m.group(2)
    if "iterations" not in found:
        sys.exit("%s: no '# iterations: N' line" % path)
    first, last = 0, int(found["iterations"]) - 1
    if "record" in found:
        first, last = (int(n) for n in found["record"].split(".."))
    args = ["--script", path, "--iterations", found["iterations"], "--trace", "-"]
    if "clock-start" in found:
        args += ["--clock-start", found["clock-start"]]
    return args, first, last


def recorded(sim, path):
    args, first, last = settings(path)
    status, out, err = run(sim, args)
    if status != 0:
        sys.exit("%s: the simulator ended with %d: %s" % (path, status, err))
    lines = out.decode("utf-8").splitlines(keepends=True)
    return [l for l in lines if first <= json.loads(l)["i"] <= last]


def first_difference(got, want):
    for g, w in zip(got, want):
        if g != w:
            g, w = json.loads(g), json.loads(w)
            keys = [k for k in w if g.get(k) != w.get(k)] + [k for k in g if k not in w]
            detail = "; ".join("%s: got %s, expected %s" % (k, json.dumps(g.get(k)),
                                                           json.dumps(w.get(k))) for k in keys[:4])
            return "iteration %s differs in %s" % (w.get("i"), detail)
    return "the trace has %d lines, the expected one %d" % (len(got), len(want))


def main():
    update = "--update" in sys.argv
    sim, folder = [a for a in sys.argv[1:] if a != "--update"]
    scripts = sorted(glob.glob(os.path.join(folder, "*.keys")))
    if not scripts:
        sys.exit("no golden scripts in " + folder)
    failed = 0
    for script in scripts:
        expected = script[:-len(".keys")] + ".jsonl"
        got = recorded(sim, script)
        name = os.path.basename(script)
        broken = golden_facts.check(name[:-len(".keys")], [json.loads(l) for l in got])
        if broken:
            failed += 1
            print("FAIL %s: the run does not show what it should: %s" % (name, "; ".join(broken)))
            continue
        if update:
            with open(expected, "w", encoding="utf-8", newline="") as f:
                f.writelines(got)
            print("wrote %s (%d lines)" % (os.path.basename(expected), len(got)))
            continue
        want = open(expected, encoding="utf-8", newline="").read().splitlines(keepends=True)
        if got == want:
            print("ok   %s (%d lines)" % (name, len(got)))
        else:
            failed += 1
            print("FAIL %s: %s" % (name, first_difference(got, want)))
    if failed:
        sys.exit("%d of %d golden replays differ" % (failed, len(scripts)))


main()
