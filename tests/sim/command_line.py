"""The simulator's command line: every bad option or script is refused before anything runs,
output that cannot be written ends with status 1, and good runs end where they should."""
import os
import struct
import sys
import tempfile
import zlib

from simrun import TRACE_KEYS, parse_trace, run

SIM = sys.argv[1]
SOURCE = sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


tmp = tempfile.mkdtemp(prefix="vorlimba-sim-cli-")
d = lambda name: os.path.join(tmp, name)
write(d("good.keys"), "0 Return down\n1 Return up\n")
os.mkdir(d("a-directory"))

SCRIPT_ERRORS = {
    # name: (script text, line number, words the message must hold)
    "unknown key": ("0 Enter down\n", 1, ["Enter"]),
    "key in lower case": ("0 Return down\n1 space down\n", 2, ["space"]),
    "unknown action": ("0 Return press\n", 1, ["press"]),
    "missing action": ("# first\n3 Left\n", 2, ["action"]),
    "extra field": ("0 Return down\n\n4 Right up again\n", 3, ["again"]),
    "extra field after close": ("9 close now\n", 1, ["now"]),
    "negative iteration": ("-4 Left down\n", 1, ["-4"]),
    "non-numeric iteration": ("ten Left down\n", 1, ["ten"]),
    "iteration goes back": ("0 Return down\n8 Left down\n7 Left up\n", 3, ["7"]),
}
for name, (text, line, words) in SCRIPT_ERRORS.items():
    path = write(d(name.replace(" ", "-") + ".keys"), text)
    trace = d("never-" + name.replace(" ", "-") + ".jsonl")
    status, out, err = run(SIM, ["--script", path, "--trace", trace])
    where = "script %s: " % name
    check(status == 2, where + "exit %d, not 2" % status)
    check(err.count("\n") == 1, where + "not one line on stderr: %r" % err)
    check("%s:%d:" % (path, line) in err, where + "file and line not named: %r" % err)
    for w in words:
        check(w in err, where + "%r not in %r" % (w, err))
    check(not os.path.exists(trace), where + "a trace was written")

OPTION_ERRORS = [
    # (arguments, the option the message must name)
    (["--frames", "10"], "--frames"),
    (["stray"], "stray"),
    (["-i", "5"], "-i"),
    (["--iterations"], "--iterations"),
    (["--script"], "--script"),
    (["--iterations", "many"], "--iterations"),
    (["--iterations", "12x"], "--iterations"),
    (["--iterations", "0"], "--iterations"),
    (["--iterations", "-3"], "--iterations"),
    (["--iterations", "5", "--iterations", "6"], "--iterations"),
    (["--trace", "a.jsonl", "--trace", "b.jsonl"], "--trace"),
    (["--script", d("good.keys"), "--script", d("good.keys")], "--script"),
    (["--clock-start", "4294967296"], "--clock-start"),
    (["--clock-start", "-1"], "--clock-start"),
    (["--clock-start", "noon"], "--clock-start"),
    (["--png-at", "0,5"], "--png-at"),
    (["--png-every", "5"], "--png-every"),
    (["--png", d("p1"), "--png-at", "1", "--png-every", "2"], "--png-every"),
    (["--png", d("p2"), "--png-at", "1,,2"], "--png-at"),
    (["--png", d("p3"), "--png-at", "1,x"], "--png-at"),
    (["--png", d("p4"), "--png-every", "0"], "--png-every"),
    (["--png", d("p5"), "--png-every", "two"], "--png-every"),
    (["--script", d("no-such.keys")], "no-such.keys"),
    (["--script", d("a-directory")], "a-directory"),
]
for args, named in OPTION_ERRORS:
    trace = d("never.jsonl")
    extra = [] if "--trace" in args else ["--trace", trace]
    status, out, err = run(SIM, extra + args)
    where = "options %s: " % " ".join(args)
    check(status == 2, where + "exit %d, not 2" % status)
    check(err.count("\n") == 1, where + "not one line on stderr: %r" % err)
    check(named in err, where + "%r not named in %r" % (named, err))
    check(out == b"", where + "wrote to stdout")
    check(not os.path.exists(trace), where + "a trace was written")
    for p in ("p1", "p2", "p3", "p4", "p5"):
        check(not os.path.exists(d(p)), where + "a picture directory was made")

# Output that cannot be written: status 1, with the path and the reason.
write(d("a-file"), "")
OUTPUT_ERRORS = [
    (["--trace", d("missing-dir/t.jsonl")], d("missing-dir/t.jsonl"), "No such file"),
    (["--trace", "/dev/full"], "/dev/full", "No space"),
    (["--png", d("a-file")], d("a-file"), ""),
    (["--png", d("a-file/sub")], d("a-file/sub"), ""),
]
for args, path, reason in OUTPUT_ERRORS:
    status, out, err = run(SIM, ["--iterations", "30"] + args)
    where = "output %s: " % " ".join(args)
    check(status == 1, where + "exit %d, not 1" % status)
    check(path in err and reason in err, where + "path or reason missing in %r" % err)
    check(err.count("\n") == 1, where + "not one line on stderr: %r" % err)

# Good runs: where they end, what the trace holds.
status, out, err = run(SIM, ["--trace", "-", "--iterations", "7"])
lines = parse_trace(out)
check(status == 0 and err == "", "7 iterations: exit %d, stderr %r" % (status, err))
check([l["i"] for l in lines] == list(range(7)), "7 iterations: iterations 0..6")
check(all(list(l.keys()) == TRACE_KEYS for l in lines), "trace keys out of order")
check(all(len(l[k]) == n for l in lines for k, n in
          [("PlayerShots", 2), ("ShotsA", 30), ("ShotsB", 20), ("InvadersA", 21),
           ("InvadersB", 7), ("Shields", 90)]), "array lengths")
# Title iterations run at the present rate: 16 ms apart, from the clock start.
check([l["t"] for l in lines] == [16 * (n + 1) for n in range(7)], "title frames 16 ms apart")

status, out, err = run(SIM, ["--trace", "-"])
check(status == 0 and len(parse_trace(out)) == 1000, "the default run is 1000 iterations")

# A close at iteration N ends the run before N begins.
for script, want in [("0 close\n", []), ("0 Left down\n5 close\n9 Right down\n", list(range(5)))]:
    status, out, err = run(SIM, ["--script", "-", "--trace", "-"], stdin=script.encode())
    check(status == 0 and [l["i"] for l in parse_trace(out)] == want,
          "close from standard input %r: exit %d, %r" % (script, status, err))

# A game: Return held at load starts it; game frames are 50 ms apart, the timer ticks every
# 1000 ms from the clock start, at the first pump that finds it due.
status, out, err = run(SIM, ["--script", d("good.keys"), "--trace", "-", "--iterations", "100"])
lines = parse_trace(out)
check(lines[0]["InGame"] == -1, "Return held at load starts a game")
gaps = {b["t"] - a["t"] for a, b in zip(lines, lines[1:])}
check(gaps == {50}, "game frames 50 ms apart: %s" % sorted(gaps))
for a, b in zip(lines, lines[1:]):
    ticked = b["SecondTicks"] != a["SecondTicks"]
    check(ticked == (b["t"] // 1000 != a["t"] // 1000), "timer tick at %d ms" % b["t"])

# A clock started near the wrap runs the same game; only the clock differs.
start = 4294967000
base_args = ["--script", d("good.keys"), "--trace", "-", "--iterations", "300"]
_, out0, _ = run(SIM, base_args)
status, out1, err = run(SIM, base_args + ["--clock-start", str(start)])
a, b = parse_trace(out0), parse_trace(out1)
check(status == 0 and len(a) == len(b) == 300, "wrapping clock: a full run")
check(all(y["t"] == (x["t"] + start) % 2**32 for x, y in zip(a, b)), "wrapping clock: t")
check(all({**x, "t": 0} == {**y, "t": 0} for x, y in zip(a, b)), "wrapping clock: same game")
check(any(y["t"] < 1000 for y in b), "the clock did wrap in that run")


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB PNG without filters."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        (crc,) = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + body) == crc, "%s: bad CRC in %r" % (path, kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 2, 0), header
    raw = zlib.decompress(idat)
    assert len(raw) == h * (1 + 3 * w), len(raw)
    rows = []
    for y in range(h):
        row = raw[y * (1 + 3 * w):(y + 1) * (1 + 3 * w)]
        assert row[0] == 0, "filter byte"
        rows.append([tuple(row[1 + 3 * x:4 + 3 * x]) for x in range(w)])
    return w, h, rows


def read_bmp(path):
    """Rows of (r, g, b) of an uncompressed 8-bit or 24-bit BMP."""
    data = open(path, "rb").read()
    offset, = struct.unpack("<I", data[10:14])
    header_size, w, h, _, bits = struct.unpack("<IiiHH", data[14:30])
    palette = data[14 + header_size:offset]
    stride = (w * bits // 8 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        line = data[offset + src * stride:offset + (src + 1) * stride]
        if bits == 8:
            rows.append([tuple(palette[4 * i:4 * i + 3][::-1]) for i in line[:w]])
        else:
            rows.append([tuple(line[3 * x:3 * x + 3][::-1]) for x in range(w)])
    return rows


# Pictures: which iterations, and what they show.
for args, want in [(["--png-every", "3"], [0, 3, 6, 9]), (["--png-at", "8,0,5"], [0, 5, 8]),
                   ([], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11])]:
    pics = d("pics-" + "-".join(args).replace(",", "_"))
    status, _, err = run(SIM, ["--iterations", "12", "--png", pics] + args)
    names = sorted(os.listdir(pics)) if os.path.isdir(pics) else []
    check(status == 0 and names == ["frame-%06d.png" % n for n in want],
          "pictures %s: %s %r" % (args, names, err))

# The title frame is the left half of the title picture; a game frame has the gauge over it.
pics = d("pics-game")
status, out, err = run(SIM, ["--script", d("good.keys"), "--iterations", "60", "--trace", "-",
                             "--png", pics, "--png-at", "0,59"])
title = read_png(os.path.join(pics, "frame-000000.png"))
check(title[:2] == (180, 180), "pictures are 180 x 180")
status, _, _ = run(SIM, ["--iterations", "1", "--png", d("pics-title")])
title = read_png(os.path.join(d("pics-title"), "frame-000000.png"))[2]
picture = read_bmp(os.path.join(SOURCE, "assets", "title.bmp"))
check(all(title[y] == picture[y][:180] for y in range(180)), "title frame = title picture")
last = parse_trace(out)[59]
check(last["StageRunning"] == -1 and last["sen"][0] and last["moto"], "frame 59: gauge shown")
game = read_png(os.path.join(pics, "frame-000059.png"))[2]
x2 = last["sen"][1]
check(game[8][20] == (255, 128, 128), "the gauge bar crosses the top: %r" % (game[8][20],))
check(game[8][int(x2) - 2] == (255, 128, 128), "the gauge bar reaches X2 = %s" % x2)
check(game[3][20] == (0, 0, 0), "the gauge bar is 2 pixels wide")
check(game[12][8] == (192, 0, 0), "the gauge's dot: %r" % (game[12][8],))

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all command-line checks passed")
