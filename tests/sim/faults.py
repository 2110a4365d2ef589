"""The simulator where the system fails it: a file-size limit, a full disk, standard error
closed, paths of any length, and scripts that never end. Each is one short printable error
line and an exit status, never a death by signal, a cut-off trace line or picture, or error
text inside the trace."""
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile

from simrun import check, check_error_line, failures, parse_trace, run

SIM = sys.argv[1]
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def trace_lines(data, where):
    """The trace's lines, or none (and a failure) when one is not a whole JSON line."""
    try:
        return parse_trace(data)
    except ValueError as e:
        check(False, where + "not a trace of whole lines: %s" % e)
        return []


def run_limited(args, limit_bytes, **kwargs):
    """Runs the simulator under a file-size limit (ulimit -f), as a shell would start it:
    with SIGXFSZ at its default, which kills a program that does not see to it."""
    def preexec():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, resource.RLIM_INFINITY))
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    kwargs.setdefault("stdout", subprocess.PIPE)
    p = subprocess.run([SIM] + args, stderr=subprocess.PIPE, timeout=600, preexec_fn=preexec,
                       **kwargs)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


tmp = tempfile.mkdtemp(prefix="vorlimba-sim-faults-")
d = lambda name: os.path.join(tmp, name)

# A file-size limit: exit 1 with the reason, and the trace holds whole lines only, as many as
# fitted. The limits fall inside a line, and inside the buffer's first and later writes.
for limit in (1000, 100000, 3 << 20):
    trace = d("limited-%d.jsonl" % limit)
    status, out, err = run_limited(["--trace", trace, "--iterations", "5000"], limit)
    where = "trace under a %d-byte limit: " % limit
    check(status == 1, where + "exit %d, not 1" % status)
    check("File too large" in err and trace in err, where + "no path or reason in %r" % err)
    check_error_line(err, where)
    data = open(trace, "rb").read()
    check(len(data) <= limit and data.endswith(b"\n") or data == b"",
          where + "%d bytes, ending %r" % (len(data), data[-20:]))
    lines = trace_lines(data, where)
    check([l["i"] for l in lines] == list(range(len(lines))), where + "lines missing")
    check(limit - len(data) < 4000, where + "only %d of %d bytes kept" % (len(data), limit))

# The same limit on standard output redirected to a file.
with open(d("stdout.jsonl"), "wb") as f:
    status, _, err = run_limited(["--trace", "-", "--iterations", "5000"], 50000, stdout=f)
data = open(d("stdout.jsonl"), "rb").read()
check(status == 1 and "standard output" in err and "File too large" in err,
      "standard output under a limit: exit %d, %r" % (status, err))
check(data.endswith(b"\n") and trace_lines(data, "standard output: "), "standard output under a limit: "
      "%d bytes, ending %r" % (len(data), data[-20:]))

# Appended to a file (>>), what the file held before stays, whatever is cut.
with open(d("appended.jsonl"), "wb") as f:
    f.write(b"what came before\n")
# As a shell opens it: for appending, with no seek to the end before the first write.
appended = os.open(d("appended.jsonl"), os.O_WRONLY | os.O_APPEND)
status, _, err = run_limited(["--trace", "-", "--iterations", "5000"], 50000, stdout=appended)
os.close(appended)
data = open(d("appended.jsonl"), "rb").read()
check(status == 1 and data.startswith(b"what came before\n") and data.endswith(b"\n") and
      trace_lines(data[len(b"what came before\n"):], "appended: "),
      "appended under a limit: exit %d, %d bytes: %r" % (status, len(data), data[:40]))

# Pictures under the limit, which every file has: the stage card's pictures fit, the title's
# and most of the game's do not. Every picture there is whole, and no part of one is left.
keys = d("game.keys")
with open(keys, "w") as f:
    f.write("0 Return down\n1 Return up\n30 Space down\n")
pics = d("limited-pics")
at = ",".join(str(i) for i in range(1, 300))
status, _, err = run_limited(["--script", keys, "--png", pics, "--png-at", at, "--iterations",
                              "300"], 1100)
check(status == 1 and "File too large" in err and "frame-" in err,
      "pictures under a limit: exit %d, %r" % (status, err))
check_error_line(err, "pictures under a limit: ")
names = sorted(os.listdir(pics))
check(len(names) > 1 and all(n.startswith("frame-") and n.endswith(".png") for n in names),
      "pictures under a limit: %s" % names[-5:])
for name in names:
    data = open(os.path.join(pics, name), "rb").read()
    check(data.startswith(b"\x89PNG") and data.endswith(PNG_END), "a cut picture: %s" % name)
check(("frame-%06d.png" % (len(names) + 1)) in err, "the picture that failed is named: %r" % err)

# The cues are JSON lines too, and keep whole lines the same way.
cues = d("limited.cues")
status, _, err = run_limited(["--script", keys, "--cues", cues, "--iterations", "600"], 300)
check(status == 1 and "File too large" in err and "the cues" in err,
      "cues under a limit: exit %d, %r" % (status, err))
check_error_line(err, "cues under a limit: ")
data = open(cues, "rb").read()
check(data.endswith(b"\n") and 0 < len(data) <= 300,
      "cues under a limit: %d bytes, ending %r" % (len(data), data[-20:]))
try:
    check(all(json.loads(line)["cues"] for line in data.splitlines()), "cues without cues")
except ValueError as e:
    check(False, "cues under a limit: not whole lines: %s" % e)

# A full disk is the same: the reason, exit 1.
status, _, err = run(SIM, ["--trace", "/dev/full"])
check(status == 1 and "'/dev/full': No space left on device" in err, "full disk: %r" % err)

# With standard error closed, the program's error lines go nowhere, and never into a file it
# opened: the trace stays a trace.
write_here = d("a-file")
open(write_here, "w").close()
CLOSED_STDERR = [
    # (arguments, the trace, exit status)
    (["--trace", d("closed-1.jsonl"), "--png", write_here], d("closed-1.jsonl"), 1),
    (["--trace", d("closed-2.jsonl"), "--png", d("closed-pics"), "--iterations", "3000"],
     d("closed-2.jsonl"), 1),
]
for args, trace, want in CLOSED_STDERR:
    limit = 30000 if "--png" in args and "closed-pics" in args[3] else resource.RLIM_INFINITY
    def preexec(limit=limit):
        os.close(2)
        if limit != resource.RLIM_INFINITY:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
    p = subprocess.run([SIM] + args, stdout=subprocess.DEVNULL, timeout=600, preexec_fn=preexec)
    data = open(trace, "rb").read()
    where = "standard error closed, %s: " % " ".join(os.path.basename(a) for a in args)
    check(p.returncode == want, where + "exit %d, not %d" % (p.returncode, want))
    check(b"vorlimba-sim" not in data and (data == b"" or data.endswith(b"\n")),
          where + "the trace holds %r" % data[-120:])
    trace_lines(data, where)

# With standard output closed, a trace to it fails as a write does, with the reason.
p = subprocess.run([SIM, "--trace", "-", "--iterations", "3"], stderr=subprocess.PIPE,
                   timeout=600, preexec_fn=lambda: os.close(1))
err = p.stderr.decode()
check(p.returncode == 1 and "standard output" in err, "standard output closed: %d %r"
      % (p.returncode, err))

# Paths of any length are named in a short line: at most 80 characters of them, quoted.
long_dir = d("/".join(["a-directory-name-of-some-length"] * 100))
LONG_PATHS = [
    (["--script", long_dir + "/game.keys"], 2),
    (["--trace", long_dir + "/game.jsonl"], 1),
    (["--png", write_here + "/" + long_dir], 1),
]
for args, want in LONG_PATHS:
    status, out, err = run(SIM, args)
    where = "a %d-character path for %s: " % (len(args[1]), args[0])
    check(status == want, where + "exit %d, not %d" % (status, want))
    check_error_line(err, where)
    check("'" + args[1][:80] + "'..." in err, where + "not quoted and cut: %r" % err)
status, _, err = run(SIM, ["--script", d("\x1b]0;title\x07.keys")])
check(status == 2 and "\\x1b]0;title\\x07.keys'" in err, "an unprintable path: %r" % err)

# A script that never ends, or is too large, is a bad script: one line, exit 2, nothing made.
huge = d("huge.keys")
with open(huge, "wb") as f:
    line = b"# a comment line of some length, again and again\n"
    f.write(line * ((64 << 20) // len(line) + 1))
big_but_allowed = d("allowed.keys")
with open(big_but_allowed, "wb") as f:
    f.write(b"#" * 4095 + b"\n" + b"7 close\n")
SCRIPTS = [
    # (how the script is given, stdin, the words of the line)
    (["--script", "/dev/zero"], None, "':1: the line is longer than 4096 bytes"),
    (["--script", "-"], "/dev/zero", "<stdin>:1: the line is longer than 4096 bytes"),
    (["--script", huge], None, "is larger than 64 MiB"),
]
for args, stdin, words in SCRIPTS:
    trace = d("never.jsonl")
    stdin_file = open(stdin, "rb") if stdin else subprocess.DEVNULL
    p = subprocess.run([SIM, "--trace", trace] + args, stdin=stdin_file, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=600)
    err = p.stderr.decode("utf-8", "replace")
    where = "script %s: " % " ".join(args)
    check(p.returncode == 2, where + "exit %d, not 2" % p.returncode)
    check(words in err, where + "%r not in %r" % (words, err))
    check_error_line(err, where)
    check(not os.path.exists(trace), where + "a trace was made")
status, out, err = run(SIM, ["--script", big_but_allowed, "--trace", "-"])
check(status == 0 and len(parse_trace(out)) == 7, "a line of 4096 bytes is allowed: %r" % err)

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all fault checks passed")
