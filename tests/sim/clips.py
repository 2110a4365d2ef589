"""Clips: the GIF encoder's files, decoded by PIL, hold exactly the pictures it was given for
exactly their times; a run's clip (--gif) holds the simulator's own pictures of its iterations,
each for as long as it was on the virtual clock, and is the same file every time.

usage: clips.py SIM GIF_SAMPLES KEYS"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

from simrun import check, failures, parse_trace, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from PIL import Image  # noqa: E402
from pngfile import read_gif  # noqa: E402

SIM, SAMPLES, KEYS = sys.argv[1:4]


def decode(path):
    """The GIF's frames as PIL shows them: (RGB bytes, size, milliseconds) each."""
    frames, size, loop = read_gif(path)
    check(loop == 0, "%s: does not loop for ever" % path)
    return [(picture.raw, size, ms) for picture, ms in frames]


def rgb(pixels, scale=1, width=180):
    """0xRRGGBB values, row by row, as RGB bytes with each pixel a scale x scale square."""
    out = bytearray()
    for y in range(len(pixels) // width):
        row = bytearray()
        for c in pixels[y * width:(y + 1) * width]:
            row += bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) * scale
        out += bytes(row) * scale
    return bytes(out)


tmp = tempfile.mkdtemp(prefix="vorlimba-clips-")

# The encoder: every picture comes back as it went in, scaled, for its own time; the same
# picture twice is one frame, and a time longer than a frame holds (655.35 s) is spread over
# frames that change nothing. And a clip's rules for its times (gif_samples.cpp says which).
status, _, err = run(SAMPLES, [tmp])
check(status == 0, "gif_samples: exit %d, %s" % (status, err))
for name in ("noise", "colours", "sprite", "dot", "timing"):
    sample = json.load(open(os.path.join(tmp, name + ".json")))
    scale = sample["scale"]
    want = []
    for p in sample["pictures"]:
        picture = rgb(p["pixels"], scale, p["width"])
        if want and want[-1][0] == picture:
            want[-1][1] += p["cs"]
        else:
            want.append([picture, p["cs"]])
    frames = decode(os.path.join(tmp, name + ".gif"))
    got = []
    for picture, size, ms in frames:
        if got and got[-1][0] == picture and got[-1][1] % 65535 == 0:
            got[-1][1] += ms // 10  # a frame that only holds the picture on
        else:
            got.append([picture, ms // 10])
    check(len(got) == len(want), "%s: %d pictures, not %d" % (name, len(got), len(want)))
    for k, (g, w) in enumerate(zip(got, want)):
        check(g[0] == w[0], "%s: picture %d differs from what was given" % (name, k))
        check(g[1] == w[1], "%s: picture %d shown %d/100 s, not %d" % (name, k, g[1], w[1]))
    first = sample["pictures"][0]
    height = len(first["pixels"]) // first["width"]
    check(all(size == (first["width"] * scale, height * scale) for _, size, _ in frames),
          "%s: the clip's size" % name)
    if name == "sprite":
        check(len(frames) == len(want) + 1 and frames[-1][2] == 4465 * 10,
              "sprite: 700 s are one frame of 655.35 s and one of 44.65 s")


def unwrapped(times, t0):
    """The trace's clock readings counted from the window's show, never wrapping."""
    out, last, total = [], t0, 0
    for t in times:
        total += (t - last) % 2**32
        last = t
        out.append(total)
    return out


def expected_clip(pictures, times, first):
    """The clip's pictures and hundredths of a second: each picture from its showing to the
    next iteration's, the last for as long as its own pass took, rounded on a running count;
    equal pictures one, and a picture shorter than 2/100 s left out for the next."""
    start = times[first]
    last_pass = times[-1] - (times[-2] if len(times) > 1 else 0)
    end = times[-1] + last_pass

    def cs(ms):
        return (ms - start + 5) // 10

    out = []
    waiting, since = pictures[first], start
    for i in range(first + 1, len(pictures)):
        if pictures[i] == waiting:
            continue
        length = cs(times[i]) - cs(since)
        if length >= 2:
            if out and out[-1][0] == waiting:
                out[-1][1] += length
            else:
                out.append([waiting, length])
            since = times[i]
        waiting = pictures[i]
    length = cs(end) - cs(since)
    if out and (out[-1][0] == waiting or length < 2):
        out[-1][1] += length
    else:
        out.append([waiting, length])
    return out, cs(end)


def sim_pictures(args, scale, size):
    """The run's --png pictures at the clip's scale, and its clock readings."""
    pics = os.path.join(tmp, "pics-%d" % len(os.listdir(tmp)))
    status, out, err = run(SIM, args + ["--png", pics, "--trace", "-"])
    check(status == 0, "%s: exit %d, %s" % (args, status, err))
    lines = parse_trace(out)
    pictures = []
    for line in lines:
        with Image.open(os.path.join(pics, "frame-%06d.png" % line["i"])) as png:
            pictures.append(png.convert("RGB").resize((size, size), Image.NEAREST).tobytes())
    return pictures, [line["t"] for line in lines]


# A run's clip: the title (16 ms passes, whose pictures are left out or merged), a game, its
# stage cards and the credits, at each factor.
CLIPS = [
    # (arguments, first iteration, factor)
    (["--script", KEYS, "--iterations", "1300"], 0, 1),
    (["--script", KEYS, "--iterations", "1000", "--clock-start", "4294960000"], 820, 2),
    (["--script", KEYS, "--iterations", "1300"], 1100, 3),
    (["--iterations", "40"], 39, 1),
]
for args, first, scale in CLIPS:
    where = "clip of %s from %d at %d: " % (" ".join(args[-2:]), first, scale)
    gif = os.path.join(tmp, "clip-%d-%d.gif" % (first, scale))
    clip_args = args + ["--gif", gif, "--gif-from", str(first), "--gif-scale", str(scale)]
    status, _, err = run(SIM, clip_args)
    check(status == 0 and err == "", where + "exit %d, %s" % (status, err))
    clock_start = int(args[args.index("--clock-start") + 1]) if "--clock-start" in args else 0
    pictures, times = sim_pictures(args, scale, 180 * scale)
    want, total = expected_clip(pictures, unwrapped(times, clock_start), first)
    frames = decode(gif)
    check(len(frames) == len(want), where + "%d pictures, not %d" % (len(frames), len(want)))
    for k, ((picture, size, ms), (w, length)) in enumerate(zip(frames, want)):
        if picture != w:
            check(False, where + "picture %d is not the simulator's" % k)
            break
        if ms != 10 * length:
            check(False, where + "picture %d shown %d ms, not %d" % (k, ms, 10 * length))
            break
    check(sum(ms for _, _, ms in frames) == 10 * total,
          where + "lasts %d ms, not the run's %d" % (sum(ms for _, _, ms in frames), 10 * total))
    check(all(ms >= 20 for _, _, ms in frames), where + "a picture shorter than 2/100 s")

    # The same file on every run, whatever the clock read at the start.
    again = os.path.join(tmp, "again.gif")
    moved = [a if a != "4294960000" else "123" for a in clip_args]
    run(SIM, [again if a == gif else a for a in moved])
    check(open(gif, "rb").read() == open(again, "rb").read(), where + "not the same bytes again")

# A game pass is 5/100 s: 200 passes of the stage-3 fight make a clip of 10 s.
gif = os.path.join(tmp, "stage.gif")
status, _, err = run(SIM, ["--script", KEYS, "--iterations", "1100", "--gif", gif,
                           "--gif-from", "900", "--gif-scale", "2"])
frames = decode(gif)
check(status == 0 and sum(ms for _, _, ms in frames) == 10000,
      "200 game passes: %d ms" % sum(ms for _, _, ms in frames))

# Stopped by SIGINT, the run writes the clip of what it played, whole.
trace = os.path.join(tmp, "stopped.jsonl")
gif = os.path.join(tmp, "stopped.gif")
p = subprocess.Popen([SIM, "--iterations", "100000000", "--trace", trace, "--gif", gif],
                     stderr=subprocess.PIPE)
deadline = time.monotonic() + 60
while time.monotonic() < deadline and (not os.path.exists(trace) or os.path.getsize(trace) < 10**6):
    time.sleep(0.01)
p.send_signal(signal.SIGINT)
status = p.wait(timeout=60)
p.stderr.close()
lines = parse_trace(open(trace, "rb").read())
frames = decode(gif)
want = 10 * ((lines[-1]["t"] - lines[0]["t"] + (lines[-1]["t"] - lines[-2]["t"]) + 5) // 10)
check(status == 128 + signal.SIGINT and sum(ms for _, _, ms in frames) == want,
      "stopped: exit %d, a clip of %d ms for %d ms of play" % (
          status, sum(ms for _, _, ms in frames), want))

# A clip that cannot be made is exit 1 with its path and why, and leaves no file behind.
close_early = os.path.join(tmp, "close-early.keys")
open(close_early, "w").write("0 Return down\n5 close\n")
FAILS = [
    (["--script", close_early, "--gif", os.path.join(tmp, "early.gif"), "--gif-from", "10"],
     os.path.join(tmp, "early.gif"), "before the clip's first"),
    (["--gif", os.path.join(tmp, "no-dir", "c.gif")], os.path.join(tmp, "no-dir", "c.gif"),
     "No such file"),
]
for args, path, words in FAILS:
    status, _, err = run(SIM, args)
    check(status == 1 and path in err and words in err and err.count("\n") == 1,
          "%s: exit %d, %r" % (args, status, err))
    check(not os.path.exists(path), "%s: a file was left" % path)

if failures:
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all clip checks passed")
