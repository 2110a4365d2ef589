"""Runs as links (docs/run-links.md): --link prints the recording of the run played, in the
documented form, which --script replays to the same trace and the game's --replay takes; a link
that does not decode is one line and exit 2, and nothing is run or made.

usage: links.py SIM GAME WHOLE_GAME_KEYS BUSY_GAME_KEYS"""
import base64
import os
import subprocess
import sys
import tempfile
import zlib

from simrun import check, failures, parse_trace, run

SIM, GAME, WHOLE, BUSY = sys.argv[1:5]
PAGE = "https://example.org/vorlimba/"
KEYS = ["Return", "Left", "Right", "Space"]
ACTIONS = ["down", "up", "tap"]


def encode(events, form=1):
    """The text after #run= for (iteration, "tick" | "close" | key, action) events, as the
    form's description has it."""
    raw = bytearray()
    last = 0
    for event in events:
        if event[1] == "tick":
            kind = 0
        elif event[1] == "close":
            kind = 1
        else:
            kind = 2 + 4 * ACTIONS.index(event[2]) + KEYS.index(event[1])
        gap, last = event[0] - last, event[0]
        raw.append(kind << 4 | min(gap, 15))
        if gap >= 15:
            gap -= 15
            while gap >= 0x80:
                raw.append(0x80 | gap & 0x7F)
                gap >>= 7
            raw.append(gap)
    packed = bytes([form]) + zlib.compress(bytes(raw), 9)
    return base64.urlsafe_b64encode(packed).decode().rstrip("=")


def decode(link):
    """The events of a link, read as the form's description has it."""
    text = link.split("#run=", 1)[1].strip()
    packed = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    assert packed[0] == 1, "form %d" % packed[0]
    raw = zlib.decompress(packed[1:])
    events, iteration, i = [], 0, 0
    while i < len(raw):
        kind, gap = raw[i] >> 4, raw[i] & 15
        i += 1
        if gap == 15:
            more, shift = 0, 0
            while True:
                more |= (raw[i] & 0x7F) << shift
                shift += 7
                i += 1
                if not raw[i - 1] & 0x80:
                    break
            gap += more
        iteration += gap
        if kind == 0:
            events.append((iteration, "tick"))
        elif kind == 1:
            events.append((iteration, "close"))
        else:
            events.append((iteration, KEYS[(kind - 2) % 4], ACTIONS[(kind - 2) // 4]))
    return events


def script_events(path):
    events = []
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if fields and not fields[0].startswith("#") and fields[1] != "recording":
            events.append((int(fields[0]),) + tuple(fields[1:]))
    return events


def recorded(script, trace):
    """What the window's --record would write of a run of `script` (key downs and ups only,
    never an up of a key not held) that gave `trace`: its key changes, and a tick at each pump
    that found the timer due (first due at 1000 ms, then every 1000 ms after), each for the
    iteration after the pump's."""
    by_iteration = {}
    held = set()
    for event in script:
        if len(event) == 3 and (event[2] == "down" or event[1] in held):
            (held.add if event[2] == "down" else held.discard)(event[1])
            by_iteration.setdefault(event[0], [[], []])[0].append(event)
        elif event[1] == "close":
            by_iteration.setdefault(event[0], [[], []])[1].append(event)
    last = trace[-1]["i"] + 1  # the last pump delivers the events of the iteration after it
    by_iteration = {i: parts for i, parts in by_iteration.items() if i <= last}
    due = 1000
    for line in trace:
        if line["t"] >= due:
            by_iteration.setdefault(line["i"] + 1, [[], []])[0].append((line["i"] + 1, "tick"))
            while due <= line["t"]:
                due += 1000
    return [e for i in sorted(by_iteration) for part in by_iteration[i] for e in part]


tmp = tempfile.mkdtemp(prefix="vorlimba-links-")


def write(name, text):
    path = os.path.join(tmp, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def trace_of(args):
    status, out, err = run(SIM, args + ["--trace", "-"])
    check(status == 0, "%s: exit %d, %s" % (args, status, err))
    return out


# The link of a run is its recording, in the documented form; replayed, it gives the run's
# trace. The whole game closes at its end; the busy one (a look-ahead bot's won game) too; a
# run cut by --iterations goes on to the same last frame.
RUNS = [
    (WHOLE, ["--iterations", "100000"]),
    (BUSY, ["--iterations", "100000"]),
    (WHOLE, ["--iterations", "700", "--clock-start", "4294966000"]),
]
for script, args in RUNS:
    where = "%s %s: " % (os.path.basename(script), " ".join(args))
    status, out, err = run(SIM, ["--script", script, "--link", PAGE + "#old"] + args)
    link = out.decode()
    check(status == 0 and err == "" and link.endswith("\n") and link.count("\n") == 1,
          where + "exit %d, %r, %r" % (status, link[:100], err))
    check(link.startswith(PAGE + "#run="), where + "the link is not at the page: %r" % link[:80])
    trace = trace_of(["--script", script] + args)
    clock_start = int(args[args.index("--clock-start") + 1]) if "--clock-start" in args else 0
    lines = parse_trace(trace)
    for line in lines:
        line["t"] = (line["t"] - clock_start) % 2**32
    check(decode(link) == recorded(script_events(script), lines),
          where + "the link is not the run's recording")
    path = write("run.link", link)
    check(trace_of(["--script", path] + args) == trace, where + "the link replays another run")
    if script == BUSY:
        payload = len(link.strip()) - len(PAGE)
        print("the busy game: %d iterations, %d key changes, a link of %d characters after "
              "the address" % (len(lines), sum(len(e) == 3 for e in decode(link)), payload))

# Every kind of event and gap the form has, made here from its description: the simulator
# replays it as it replays the same recording written out as text.
EVENTS = [(0, "Return", "down"), (0, "Left", "tap"), (3, "Return", "up"), (14, "Space", "down"),
          (15, "tick"), (29, "Right", "down"), (30, "Right", "up"), (30, "tick"),
          (30 + 15 + 127, "Space", "up"), (30 + 15 + 128, "Left", "down"),
          (30 + 15 + 128 + 20000, "Right", "tap"), (30 + 15 + 128 + 20000, "tick"),
          (30 + 15 + 128 + 20001, "close")]
text = "0 recording\n" + "".join(" ".join(map(str, e)) + "\n" for e in EVENTS)
made = write("made.link", "  " + PAGE + "#run=" + encode(EVENTS) + "\n\n")
check(trace_of(["--script", made]) == trace_of(["--script", write("made.keys", text)]),
      "a link of every kind of event replays otherwise than its text")
# The run's own link holds the same events, a tap of a key not held as its down and its up.
untapped = [e for event in EVENTS for e in (
    [(event[0], event[1], "down"), (event[0], event[1], "up")] if event[2:] == ("tap",)
    else [event])]
again = run(SIM, ["--script", made, "--iterations", "30000", "--link", PAGE])[1].decode()
check(decode(again) == untapped, "a replayed link's own link is another recording")

# A comment that names a link is a comment still; the fragment alone is a link.
status, out, err = run(SIM, ["--script", write("comment.keys", "# see %s#run=%s\n" % (PAGE, "x"))])
check(status == 0 and err == "", "a comment naming a link: exit %d, %r" % (status, err))
check(trace_of(["--script", write("fragment.link", "#run=" + encode(EVENTS))]) ==
      trace_of(["--script", made]), "the fragment alone is not read as the link")

# Links that do not decode: one line naming the file and what is wrong, exit 2, nothing made.
good = encode(script_events(WHOLE)[:40])
packed = base64.urlsafe_b64decode(good + "=" * (-len(good) % 4))
b64 = lambda data: base64.urlsafe_b64encode(data).decode().rstrip("=")
BAD = [("cut at character %d" % n, good[:n], ["cut short"] if n else ["nothing"])
       for n in range(0, len(good), 10)] + [
    ("cut by one", good[:-1], ["cut short"]),
    ("form 2", b64(bytes([2]) + packed[1:]), ["form 2", "does not know"]),
    ("form 0", b64(bytes([0]) + packed[1:]), ["form 0"]),
    ("not base64", good[:20] + "$" + good[20:], ["not base64url", "'$'", "character 21"]),
    ("padding", good + "==", ["not base64url"]),
    ("base64 for a URL's '+'", good[:5] + "+" + good[6:], ["not base64url", "'+'"]),
    ("a changed byte", b64(packed[:10] + bytes([packed[10] ^ 0x40]) + packed[11:]),
     ["damaged"]),
    ("more after the stream", b64(packed + b"\0"), ["damaged"]),
    ("an unknown kind of event", b64(b"\1" + zlib.compress(b"\xe0")),
     ["damaged", "kind 14"]),
    ("a tick at iteration 0", b64(b"\1" + zlib.compress(b"\x00")), ["damaged", "tick"]),
    ("two ticks at one iteration", encode([(5, "tick"), (5, "tick")]), ["damaged", "tick"]),
    ("more events than 8 MiB", b64(b"\1" + zlib.compress(b"\x20" * ((8 << 20) + 1), 9)),
     ["damaged"]),
    ("an iteration past 2^63 - 1",
     b64(b"\1" + zlib.compress(b"\x2f" + b"\xff" * 8 + b"\x7f")), ["damaged"]),
]
for name, text, words in BAD:
    where = "bad link, %s: " % name
    path = write("bad.link", PAGE + "#run=" + text + "\n")
    before = set(os.listdir(tmp))
    status, out, err = run(SIM, ["--script", path, "--trace", os.path.join(tmp, "never.jsonl"),
                                 "--gif", os.path.join(tmp, "never.gif")])
    check(status == 2 and out == b"", where + "exit %d" % status)
    check(err.count("\n") == 1 and err.startswith("vorlimba-sim: '%s': " % path),
          where + "not one line naming the file: %r" % err)
    check(all(w in err for w in words), where + "%r not all in %r" % (words, err))
    check(set(os.listdir(tmp)) == before, where + "files were made")
    # The game says the same before any window opens, for the link itself or a file of it.
    if GAME != "-" and (name.startswith("form 2") or name == "cut at character 30"):
        for source in (PAGE + "#run=" + text, path):
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            p = subprocess.run([GAME, "--replay", source], capture_output=True, env=env,
                               timeout=60)
            err = p.stderr.decode("utf-8", "replace")
            check(p.returncode == 2 and err.count("\n") == 1 and err.startswith("vorlimba: ")
                  and all(w in err for w in words),
                  where + "vorlimba --replay %s: exit %d, %r" % (source[:40], p.returncode, err))

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all link checks passed")
