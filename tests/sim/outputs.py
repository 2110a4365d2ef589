"""The simulator's outputs are the player's files: a failed run takes away only a regular file it
opened itself (never a device, a FIFO, a link or what a link points to), two outputs never share
one file, and an output that no one reads never keeps SIGINT or SIGTERM from ending the run."""
import fcntl
import os
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

from simrun import check, failures, run

SIM = sys.argv[1]


def wait_for(condition, seconds=60):
    """Waits for `condition()` to hold, at most `seconds`; whether it came."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def limited(limit_bytes):
    def preexec():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, resource.RLIM_INFINITY))
    return preexec


tmp = tempfile.mkdtemp(prefix="vorlimba-sim-outputs-")
os.chdir(tmp)  # where a file named "-" would be made
d = lambda name: os.path.join(tmp, name)
LONG = ["--iterations", "2000"]

# A failed sound track: the run's own regular file is taken away, but nothing else is. Each
# case makes what `--wav` names, runs into a write that fails, and looks at what is left.
target = d("target.wav")


def through_link_to_file():
    with open(target, "wb") as f:
        f.write(b"the player's own bytes")
    os.symlink(target, d("link.wav"))
    return d("link.wav")


def through_link_to_full_device():
    os.symlink("/dev/full", d("full-link.wav"))
    return d("full-link.wav")


cases = [
    # name, what it makes (returns the path for --wav), the file-size limit, what must be left
    ("a link to a regular file", through_link_to_file, 4096,
     lambda p: os.path.islink(p) and os.path.isfile(target)),
    ("a link to /dev/full", through_link_to_full_device, None,
     lambda p: os.path.islink(p) and stat.S_ISCHR(os.stat("/dev/full").st_mode)),
]
try:
    os.mknod(d("full-node"), stat.S_IFCHR | 0o600, os.makedev(1, 7))
    cases.append(("a device node like /dev/full", lambda: d("full-node"), None,
                  lambda p: stat.S_ISCHR(os.lstat(p).st_mode)))
except (PermissionError, OSError):
    print("(no device node made here: only root may; the links stand for it)")

for name, make, limit, left in cases:
    path = make()
    p = subprocess.run([SIM, "--wav", path] + LONG, capture_output=True, timeout=600,
                       preexec_fn=limited(limit) if limit else None)
    check(p.returncode == 1, "--wav on %s: exit %d, not 1" % (name, p.returncode))
    check(os.path.lexists(path) and left(path), "--wav on %s: not left as it was" % name)

# The clip is the player's file in the same way.
os.symlink("/dev/full", d("full-link.gif"))
p = subprocess.run([SIM, "--gif", d("full-link.gif"), "--iterations", "50"], capture_output=True,
                   timeout=600)
check(p.returncode == 1 and os.path.islink(d("full-link.gif")),
      "--gif on a link to /dev/full: exit %d, the link left: %s"
      % (p.returncode, os.path.islink(d("full-link.gif"))))

# The run's own file is still taken away when the track cannot be written whole.
own = d("own.wav")
p = subprocess.run([SIM, "--wav", own] + LONG, capture_output=True, timeout=600,
                   preexec_fn=limited(4096))
check(p.returncode == 1 and not os.path.lexists(own),
      "a failed track of the run's own: exit %d, file left: %s" % (p.returncode,
                                                                   os.path.lexists(own)))

# A FIFO whose reader goes away after a little of the track: the FIFO stays.
fifo = d("left.wav")
os.mkfifo(fifo)
sim = subprocess.Popen([SIM, "--wav", fifo] + LONG, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
with open(fifo, "rb") as reader:
    reader.read(1000)
status = sim.wait(timeout=600)
check(status == 1, "--wav into a FIFO whose reader left: exit %d, not 1" % status)
check(os.path.lexists(fifo) and stat.S_ISFIFO(os.lstat(fifo).st_mode),
      "--wav into a FIFO whose reader left: the FIFO is gone")
sim.stderr.close()

# Two outputs naming one file, and a WAV on standard output: refused before anything is made.
os.makedirs(d("same"))
os.symlink("x.jsonl", d("same/link.jsonl"))
with open(d("same/x.jsonl"), "wb"):
    pass
SAME = [
    (["--trace", d("same/a.jsonl"), "--wav", d("same/a.jsonl")], "--wav", "a.jsonl"),
    (["--trace", d("same/b.jsonl"), "--cues", d("same/./b.jsonl")], "--cues", "b.jsonl"),
    (["--cues", d("same/x.jsonl"), "--trace", d("same/link.jsonl")], "--trace", "x.jsonl"),
    (["--trace", d("same/c"), "--png", d("same/c")], "--png", "c"),
    (["--wav", d("same/d"), "--gif", d("same/d")], "--gif", "d"),
    (["--wav", "-"], "--wav", "-"),
]
for args, option, name in SAME:
    before = sorted(os.listdir(d("same")))
    status, out, err = run(SIM, args + ["--iterations", "10"])
    check(status == 2, "%s: exit %d, not 2" % (args, status))
    check(option in err and err.count("\n") == 1, "%s: the line %r names no %s" %
          (args, err, option))
    check(sorted(os.listdir(d("same"))) == before and not os.path.exists("-") and out == b"",
          "%s: a file was made or written" % args)
check(os.path.getsize(d("same/x.jsonl")) == 0, "a refused run wrote into a file")
# Different files in one folder are no clash.
status, _, err = run(SIM, ["--trace", d("same/t.jsonl"), "--cues", d("same/t.cues"),
                           "--wav", d("same/t.wav"), "--iterations", "10"])
check(status == 0 and err == "", "three outputs side by side: exit %d, %r" % (status, err))


# SIGTERM while an output is a FIFO that no one reads ends the run all the same.
def stopped_while(name, args, ready, opened=None):
    sim = subprocess.Popen([SIM] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    came = wait_for(ready)
    check(came, "%s: the run never got to its output" % name)
    sim.send_signal(signal.SIGTERM)
    try:
        status = sim.wait(timeout=60)
    except subprocess.TimeoutExpired:
        sim.kill()
        status = sim.wait()
        check(False, "%s: still running 60 s after SIGTERM" % name)
    else:
        check(status == 128 + signal.SIGTERM, "%s: exit %d after SIGTERM, not 143" % (name, status))
    sim.stderr.close()
    if opened is not None:
        os.close(opened)


# A FIFO with no reader at all: the program waits in opening it. The trace, a regular file
# opened first, shows that the run has begun making its outputs.
fifo = d("no-reader.wav")
os.mkfifo(fifo)
stopped_while("a sound track into a FIFO with no reader",
              ["--trace", d("before.jsonl"), "--wav", fifo] + LONG,
              lambda: os.path.exists(d("before.jsonl")))

# A FIFO whose reader reads nothing: the trace fills the pipe and the write waits.
fifo = d("stuck.jsonl")
os.mkfifo(fifo)
reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)


def pipe_full():
    waiting = fcntl.ioctl(reader, termios.FIONREAD, b"\0\0\0\0")
    return int.from_bytes(waiting, sys.byteorder) >= 65536


stopped_while("a trace into a FIFO no one reads", ["--trace", fifo, "--iterations", "100000"],
              pipe_full, opened=reader)

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("ok")
