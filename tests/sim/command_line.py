"""The simulator's command line: every bad option or script is refused before anything runs,
with one printable line; output that cannot be written ends with status 1, a signal with
128 + its number and a whole last trace line, and good runs end where they should."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from simrun import TRACE_KEYS, check, check_error_line, failures, parse_trace, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from PIL import Image  # noqa: E402
from pngfile import from_image, read_png  # noqa: E402

SIM = sys.argv[1]
SOURCE = sys.argv[2]


def write(path, text):
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
    return path


def files_under(folder):
    return {os.path.join(root, name) for root, dirs, names in os.walk(folder)
            for name in dirs + names}


tmp = tempfile.mkdtemp(prefix="vorlimba-sim-cli-")
d = lambda name: os.path.join(tmp, name)
write(d("good.keys"), "0 Return down\n1 Return up\n")
os.mkdir(d("a-directory"))

# What each bad line is told is checked with the script reader itself (sim_parts_test); here,
# one of each kind shows what the program does with it: exit 2, one short printable line
# naming the file and the line, and no file made.
SCRIPT_ERRORS = {
    # name: (script text, line number, words the message must hold)
    "unknown key": ("0 Enter down\n", 1, ["Enter"]),
    "not UTF-8": (b"0 Return down\n# caf\xe9\n", 2, ["UTF-8", "\\xe9"]),
    "escape sequence": (b"0 \x1b[2J\x1b]0;owned\x07 down\n", 1,
                        ["'\\x1b[2J\\x1b]0;owned\\x07'"]),
    "1 MB line": ("0 " + "A" * 1000000 + " down\n", 1, ["longer than 4096 bytes"]),
    "two ticks at one iteration": ("0 recording\n4 tick\n4 Left down\n4 tick\n", 4,
                                   ["tick", "iteration 4"]),
}
for name, (text, line, words) in SCRIPT_ERRORS.items():
    path = write(d(name.replace(" ", "-").replace("/", "-") + ".keys"), text)
    trace = d("never-" + name.replace(" ", "-").replace("/", "-") + ".jsonl")
    before = files_under(tmp)
    status, out, err = run(SIM, ["--script", path, "--trace", trace, "--png", d("never-pics")])
    where = "script %s: " % name
    check(status == 2, where + "exit %d, not 2" % status)
    check_error_line(err, where, limit=400)
    check("'%s':%d:" % (path, line) in err, where + "file and line not named: %r" % err[:300])
    for w in words:
        check(w in err, where + "%r not in %r" % (w, err[:300]))
    check(files_under(tmp) == before, where + "files were made")

# Each bad option's message is checked with the parser itself (sim_parts_test); here, what the
# program does with one: exit 2, one short printable line naming it, nothing made or written.
OPTION_ERRORS = [
    # (arguments, the option the message must name)
    (["--frames", "10"], "--frames"),
    (["--iterations"], "--iterations"),
    (["--iterations", "many"], "--iterations"),
    (["--png", d("p1"), "--png-at", "1", "--png-every", "2"], "--png-every"),
    (["--script", d("no-such.keys")], "no-such.keys"),
    (["--script", d("a-directory")], "a-directory"),
    # Every output named before the bad option is left unmade.
    (["--trace", d("early.jsonl"), "--png", d("p8"), "--bogus"], "--bogus"),
    (["--trace", d("early.jsonl"), "--script", d("no-such.keys")], "no-such.keys"),
    # The clip's and the link's options.
    (["--gif", d("c.gif"), "--gif-scale", "4"], "--gif-scale"),
    (["--gif-from", "3"], "--gif-from"),
    (["--gif", d("c.gif"), "--gif-from", "30", "--iterations", "30"], "--gif-from"),
    (["--gif", "-"], "--gif"),
    (["--link", "https://example.org/ x"], "--link"),
    (["--link", "https://example.org/", "--trace", "-"], "--link"),
    # What the line quotes is made printable, and cut short.
    (["--\x1b[2J\x1b[31m"], "'--\\x1b[2J\\x1b[31m'"),
    (["-" + "x" * 100000], "'-" + "x" * 79 + "'..."),
    (["--clock-start", "1" * 100000], "'" + "1" * 80 + "'..."),
]
for args, named in OPTION_ERRORS:
    extra = [] if "--trace" in args else ["--trace", d("never.jsonl")]
    before = files_under(tmp)
    status, out, err = run(SIM, extra + args)
    where = "options %s: " % " ".join(a[:40] for a in args)
    check(status == 2, where + "exit %d, not 2" % status)
    check_error_line(err, where, limit=400)
    check(named in err, where + "%r not named in %r" % (named[:100], err[:300]))
    check(out == b"", where + "wrote to stdout")
    check(files_under(tmp) == before, where + "files were made")

# --help (or -h) prints the usage on standard output and --version the version, running
# nothing, whatever follows them. (Which options the usage lists is held against the manual
# page and the README by docs.options.)
HELP = [(["--help"], "usage: vorlimba-sim "),
        (["-h", "--trace", d("help.jsonl"), "--png", d("help-pics")], "usage: vorlimba-sim "),
        (["--version", "--trace", d("version.jsonl"), "--bogus"], "vorlimba-sim ")]
for args, start in HELP:
    before = files_under(tmp)
    status, out, err = run(SIM, args)
    where = "%s: " % " ".join(args)
    text = out.decode("utf-8", "replace")
    check(status == 0 and err == "", where + "exit %d, %r" % (status, err))
    check(text.startswith(start) and text.endswith("\n"), where + "printed %r" % text[:100])
    check(files_under(tmp) == before, where + "files were made")
check(re.fullmatch(r"vorlimba-sim \d+\.\d+\.\d+\n", run(SIM, ["--version"])[1].decode()),
      "--version prints the name and a version")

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
    check_error_line(err, where, limit=400)

# A path that cannot be written is named printably too.
status, out, err = run(SIM, ["--trace", d("no\x1b[2Jdir/t.jsonl")])
check(status == 1 and "no\\x1b[2Jdir/t.jsonl" in err, "unprintable trace path: %r" % err)
check_error_line(err, "unprintable trace path: ", limit=400)

# A reader that leaves the pipe: exit 1 with the reason, not a death by SIGPIPE; --help too.
for args, takes in [(["--trace", "-", "--iterations", "100000000"], 1), (["--help"], 0)]:
    p = subprocess.Popen([SIM] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.read(takes)
    p.stdout.close()
    try:
        status = p.wait(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        status = p.wait()
    err = p.stderr.read().decode("utf-8", "replace")
    p.stderr.close()
    where = "pipe closed %s: " % " ".join(args)
    if takes == 0 and status == 0:
        continue  # the usage fitted into the pipe before the reader left
    check(status == 1, where + "exit %d, not 1" % status)
    check("standard output" in err and "Broken pipe" in err, where + "no reason in %r" % err)
    check_error_line(err, where, limit=400)


def wait_until(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False


def stop(p, signal_number):
    p.send_signal(signal_number)
    try:
        return p.wait(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None


# SIGINT or SIGTERM: the line being written is finished, what was written is flushed, and the
# exit status is 128 + the signal. Also while the script is still being read from a pipe.
for signal_number in (signal.SIGINT, signal.SIGTERM):
    name = signal.Signals(signal_number).name
    trace = d("stopped-%s.jsonl" % name)
    p = subprocess.Popen([SIM, "--trace", trace, "--iterations", "100000000"],
                         stderr=subprocess.DEVNULL)
    started = wait_until(lambda: os.path.exists(trace) and os.path.getsize(trace) > 0)
    check(started, "%s: the trace never began" % name)
    status = stop(p, signal_number)
    check(status == 128 + signal_number, "%s: exit %s, not %d" % (name, status, 128 + signal_number))
    data = open(trace, "rb").read()
    check(data.endswith(b"\n"), "%s: the trace ends with a part of a line" % name)
    try:
        iterations = [line["i"] for line in parse_trace(data)]
        check(iterations == list(range(len(iterations))), "%s: iterations missing" % name)
    except ValueError as e:
        check(False, "%s: a broken trace line: %s" % (name, e))

    trace = d("stopped-reading-%s.jsonl" % name)
    p = subprocess.Popen([SIM, "--script", "-", "--trace", trace], stdin=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    p.stdin.write(b"0 Return down\n")
    p.stdin.flush()
    # On Linux the system call a process waits in is known: 0 is read, and its first argument
    # the descriptor (0, standard input).
    reading = wait_until(lambda: open("/proc/%d/syscall" % p.pid).read().startswith("0 0x0 "))
    check(reading, "%s: the simulator never waited for its script" % name)
    status = stop(p, signal_number)
    p.stdin.close()
    p.stderr.close()
    check(status == 128 + signal_number,
          "%s while reading: exit %s, not %d" % (name, status, 128 + signal_number))
    check(not os.path.exists(trace), "%s while reading: a trace was made" % name)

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

# A close at iteration N ends the run before N begins; a recording's too.
for script, want in [("0 close\n", []), ("0 Left down\n5 close\n9 Right down\n", list(range(5))),
                     ("0 recording\n0 Return down\n1 Return up\n1 tick\n2 tick\n3 close\n",
                      list(range(3)))]:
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
check((title.width, title.height) == (180, 180), "pictures are 180 x 180")
status, _, _ = run(SIM, ["--iterations", "1", "--png", d("pics-title")])
title = read_png(os.path.join(d("pics-title"), "frame-000000.png"))
with Image.open(os.path.join(SOURCE, "assets", "title.bmp")) as bmp:
    picture = from_image(bmp.crop((0, 0, 180, 180)), "the title picture")
check(title == picture, "title frame = title picture")
last = parse_trace(out)[59]
check(last["StageRunning"] == -1 and last["sen"][0] and last["moto"], "frame 59: gauge shown")
game = read_png(os.path.join(pics, "frame-000059.png"), 180)
x2 = last["sen"][1]
check(game.at(20, 8) == (255, 128, 128),
      "the gauge bar crosses the top: %r" % (game.at(20, 8),))
check(game.at(int(x2) - 2, 8) == (255, 128, 128), "the gauge bar reaches X2 = %s" % x2)
check(game.at(20, 3) == (0, 0, 0), "the gauge bar is 2 pixels wide")
check(game.at(8, 12) == (192, 0, 0), "the gauge's dot: %r" % (game.at(8, 12),))

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all command-line checks passed")
