"""What the window tests look for in the game's pictures, and the simulator's pictures they
compare the window's with: the playfield's size and colours, the cannon, the energy gauge and
the cards found by their pixels, a cannon steered under the invaders' shots, the simulator run
on a key script, and a comparison that leaves both pictures as PNG files when they differ.
"""

import json
import os
import subprocess

import pngfile
from xsession import Failure, check

SIZE = 180
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
CANNON_GREEN = (0, 255, 0)
CANNON_ROWS = range(170, 176)  # the cannon's row: PlayerY is 170 and its sprite 6 rows high
SHOT_WHITE = (255, 251, 240)
GAUGE_DOT = ((8, 12), (192, 0, 0))  # a pixel of the dark-red dot `moto`, outside the bar
GAUGE_BAR = (255, 128, 128)  # the light-red bar `sen`, rows 8 and 9
CARD_TEXT = {WHITE, (255, 208, 64), (160, 160, 160)}  # the pause card's and the menu's text
PLAYER_MAX_X = 171  # the cannon's left edge stays within 0..171
STEP = 5  # pixels the cannon moves in a frame its key is held


def read_png(path):
    """The simulator's picture at `path`, as a 180 x 180 Picture."""
    return pngfile.read_png(path, SIZE)


def playfield(picture):
    """The 180 x 180 playfield that `picture` (a window or a screen) shows at the largest whole
    factor that fits, centred: each square's top-left pixel."""
    if (picture.width, picture.height) == (SIZE, SIZE):
        return picture
    factor = max(1, min(picture.width, picture.height) // SIZE)
    left = (picture.width - SIZE * factor) // 2
    top = (picture.height - SIZE * factor) // 2
    raw, out = picture.raw, bytearray(SIZE * SIZE * 3)
    for y in range(SIZE):
        row = ((top + y * factor) * picture.width + left) * 3
        for x in range(SIZE):
            at = row + x * factor * 3
            out[(y * SIZE + x) * 3:(y * SIZE + x) * 3 + 3] = raw[at:at + 3]
    return pngfile.Picture(bytes(out), "the playfield of %s" % picture.what)


def cannon_columns(picture):
    """The columns that hold cannon green in the cannon's rows."""
    return sorted({x for y in CANNON_ROWS for x in range(SIZE) if picture.at(x, y) == CANNON_GREEN})


def cannon_left(raw, rows_from=CANNON_ROWS[0]):
    """The cannon's left edge in RGB rows starting at `rows_from` (at least its six rows), or
    None where no 9-pixel-wide cannon stands (an explosion over it)."""
    green = bytes(CANNON_GREEN)
    found = set()
    for y in CANNON_ROWS:
        row = raw[(y - rows_from) * SIZE * 3:(y - rows_from + 1) * SIZE * 3]
        found.update(x for x in range(SIZE) if row[x * 3:x * 3 + 3] == green)
    columns = sorted(found)
    if len(columns) == 9 and columns == list(range(columns[0], columns[0] + 9)):
        return columns[0]
    return None


def gauge_shown(picture):
    """The gauge of a running stage: the dark-red dot and a bar well past it."""
    (dx, dy), dot = GAUGE_DOT
    bar = [x for x in range(SIZE) for y in (8, 9) if picture.at(x, y) == GAUGE_BAR]
    return picture.at(dx, dy) == dot and bool(bar) and max(bar) >= 40


def bar_length(picture):
    """How many pixels long the gauge's bar is: the energy left."""
    return len([x for x in range(SIZE) if picture.at(x, 8) == GAUGE_BAR])


def shot_above(picture, column):
    """The top rows of the 1 x 4 shots standing in `column` above the cannon's row."""
    tops = []
    for y in range(0, CANNON_ROWS[0] - 3):
        if (all(picture.at(column, y + k) == SHOT_WHITE for k in range(4)) and
                (y == 0 or picture.at(column, y - 1) != SHOT_WHITE)):
            tops.append(y)
    return tops


def white_pixels(picture, top, bottom):
    """How many pixels of rows top..bottom - 1 are white."""
    return sum(1 for y in range(top, bottom) for x in range(SIZE) if picture.at(x, y) == WHITE)


def not_darkened(shot, frame):
    """The (x, y) of the pixels of `shot` that are neither the simulator's `frame` darkened, as
    under the pause card or the menu (each colour a quarter as bright), nor their text."""
    return [(x, y) for y in range(SIZE) for x in range(SIZE)
            if shot.at(x, y) != tuple(c >> 2 for c in frame.at(x, y)) and
            shot.at(x, y) not in CARD_TEXT]


class ShotSeeker:
    """Steers the cannon under the invaders' shots, to lose a game quickly: standing still, the
    gauge takes nearly two minutes to run out; taking every shot it can, about half a minute.
    It looks at the window's pixels only and holds Left or Right through `keys` (an XClient)."""

    def __init__(self, keys):
        self.keys = keys
        self.x = None

    def steer(self, picture):
        x = cannon_left(picture.raw[CANNON_ROWS[0] * SIZE * 3:], CANNON_ROWS[0])
        if x is not None:
            self.x = x
        if self.x is None:
            return
        target = None
        for sx, sy in self.falling_shots(picture):
            frames = (CANNON_ROWS[0] - sy - 4) // STEP
            goal = min(max(sx - 4, 0), PLAYER_MAX_X)
            # Reachable before it lands, and with nothing (a shield) between it and the cannon.
            if abs(goal - self.x) > STEP * frames + 4 or self.blocked(picture, sx, sy + 4):
                continue
            if target is None or sy > target[1]:
                target = (goal, sy)
        want = set()
        if target is not None and target[0] < self.x - 2:
            want = {"Left"}
        elif target is not None and target[0] > self.x + 2:
            want = {"Right"}
        for key in ("Left", "Right"):
            if (key in want) != (key in self.keys.held):
                self.keys.key(key, key in want)

    @staticmethod
    def falling_shots(picture):
        """(x, top row) of every 1-pixel-wide white shot above the cannon's row."""
        white = bytes(SHOT_WHITE)
        raw, pos, shots = picture.raw, 0, []
        end = (CANNON_ROWS[0] - 4) * SIZE * 3
        while True:
            pos = raw.find(white, pos, end)
            if pos < 0:
                return shots
            if pos % 3 == 0:
                p = pos // 3
                x, y = p % SIZE, p // SIZE
                if y == 0 or picture.at(x, y - 1) != SHOT_WHITE:
                    shots.append((x, y))
            pos += 1

    @staticmethod
    def blocked(picture, x, below):
        return any(picture.at(x, y) not in (BLACK, SHOT_WHITE)
                   for y in range(below, CANNON_ROWS[0]))


def same_picture(name, shot, want, what):
    """Fails unless the window's picture `shot` is `want`, pixel for pixel; then both are left
    as NAME-window.png and NAME-simulator.png in the working directory."""
    count, first = shot.differences(want)
    if count:
        shot.save("%s-window.png" % name)
        want.save("%s-simulator.png" % name)
        if first is None:
            raise Failure("%s: the window's %s is %d x %d, the simulator's %d x %d; see "
                          "%s-window.png and %s-simulator.png"
                          % (name, what, shot.width, shot.height, want.width, want.height,
                             name, name))
        x, y, got, expected = first
        raise Failure("%s: the window's %s differs from the simulator's in %d pixels, first at "
                      "(%d, %d): %s instead of %s; see %s-window.png and %s-simulator.png"
                      % (name, what, count, x, y, got, expected, name, name))


# --- The simulator ---------------------------------------------------------------------------

def simulate(sim, script, workdir, iterations, at=()):
    """Replays the key script or recording `script`: the trace as a list of frames, and the
    pictures of iterations `at` by iteration."""
    trace = os.path.join(workdir, "replay.jsonl")
    pictures = os.path.join(workdir, "sim-frames")
    args = [sim, "--script", script, "--iterations", str(iterations), "--trace", trace]
    if at:
        args += ["--png", pictures, "--png-at", ",".join(str(i) for i in sorted(at))]
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "vorlimba-sim --script %s failed (%d): %s"
          % (script, result.returncode, result.stderr))
    with open(trace) as f:
        frames = [json.loads(line) for line in f]
    return frames, {i: read_png(os.path.join(pictures, "frame-%06d.png" % i)) for i in at}


def compare_shots(name, shots, pictures):
    """Every screenshot of `shots` (by iteration) equals the simulator's picture of it."""
    for iteration in sorted(shots):
        check(iteration in pictures, "%s: no simulator picture of iteration %d" % (name, iteration))
        same_picture("%s-%06d" % (name, iteration), shots[iteration], pictures[iteration],
                     "picture of iteration %d" % iteration)


def scene(frame):
    """What a trace frame shows: "title", "card" or "play"."""
    if frame["InGame"] == 0:
        return "title"
    return "card" if frame["StageRunning"] == 0 else "play"


def simulated_scenes(sim, workdir):
    """The title and the stage-1 card as the simulator draws them: Return goes down on
    iteration 1, so iteration 0 is a title and iteration 3 a frame of the card."""
    script = os.path.join(workdir, "start.keys")
    with open(script, "w") as f:
        f.write("1 Return down\n")
    frames, pictures = simulate(sim, script, workdir, 4, (0, 3))
    title, card = frames[0], frames[3]
    check(scene(title) == "title", "the simulator's iteration 0 is not a title iteration")
    check(scene(card) == "card" and card["Stage"] == 1,
          "the simulator's iteration 3 is not a stage-1 card frame")
    return pictures[0], pictures[3]
