#!/usr/bin/env python3
"""The browser page, played in a real headless Chromium as a player would: real key, touch and
mouse events sent through the DevTools protocol, the page's canvas read back, and every frame
compared with what the simulator draws for the same keys and timer ticks.

    page_test.py TEST SITE_DIR VORLIMBA_SIM

TEST is one of:
    page     the page around the game: title, icon, nothing loaded from elsewhere, the
             playfield at the largest whole factor that fits (re-fitted on a resize), sharp
             pixels on black, the keys' focus on load and after a click, the hint line
    scenes   the title and the stage-1 card equal the simulator's frames 0 and 3 for the same
             keys, pixel for pixel
    play     a held Return starts the game, Right moves the cannon, Space fires; every frame
             the page showed, title, card and play across timer ticks, equals the simulator's
             frame of the same iteration when it replays what the page delivered
    focus    losing the focus releases a held key, a hidden tab pauses the game and coming
             back leaves it paused, the game's keys never scroll the page while other keys
             still do
    pause    F1 shows the help card over the title, and the key that closes it starts no game;
             P, Escape and Pause pause a game for seconds and go on; nothing moves meanwhile,
             the canvas shows the frame darkened with the pause card, and every frame before
             and after equals the simulator's for what the page delivered; P on the title does
             nothing; the pause button under the playfield pauses on a touch screen
    touch    the touch buttons show only on a touch screen; a touch on the playfield starts
             the game, a touch on the right button moves the cannon, on fire fires
    gamepad  Start starts the game, the D-pad and the left stick move the cannon, the south
             button fires, and a pad that goes away lets go (a stand-in navigator.getGamepads)
    sound    the title is silent; the page's sounds start at the passes where the simulator
             hears the same cues for what the page delivered (a shot after Space among them),
             through a running AudioContext; M mutes, and the page keeps that and the volume

Serves SITE_DIR on a free port of 127.0.0.1 for the run. Every wait is bounded; the browser and
the server end with the test. Frames that differ are left as PNG files in the working directory.
"""
import base64
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
sys.path.insert(0, os.path.join(HERE, ".."))
import cdp  # noqa: E402
from pngfile import decode_png, encode_png  # noqa: E402
import serve  # noqa: E402

SIZE = 180
CANNON_GREEN = (0, 255, 0)
CANNON_ROWS = range(170, 176)  # PlayerY is 170 and the cannon's sprite 6 rows high
SHOT_WHITE = (255, 251, 240)
GAUGE_DOT = ((8, 12), (192, 0, 0))  # a pixel of the dark-red dot, outside the bar
# Bounds that tell a hang from a slow machine, not speed targets.
LOAD_WITHIN_S = 15
CARD_WITHIN_S = 3
KEY_ANSWERED_WITHIN_S = 0.5  # a key reaches the next frame; the idle title's sleep is 1 s
PLAY_WITHIN_S = 5  # the card stands one to two seconds by the timer
FRAMES_WITHIN_S = 5


class Failure(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failure(what)


# --- Pictures ------------------------------------------------------------------------------

class Picture:
    """180 x 180 RGB pixels, row by row."""

    def __init__(self, raw, what):
        check(len(raw) == SIZE * SIZE * 3, "%s: %d bytes, not %d x %d RGB"
              % (what, len(raw), SIZE, SIZE))
        self.raw = raw
        self.what = what

    def at(self, x, y):
        i = (y * SIZE + x) * 3
        return tuple(self.raw[i:i + 3])

    def __eq__(self, other):
        return self.raw == other.raw

    def differences(self, other):
        """How many pixels differ, and the first of them as (x, y, ours, theirs)."""
        count, first = 0, None
        for p in range(SIZE * SIZE):
            if self.raw[p * 3:p * 3 + 3] != other.raw[p * 3:p * 3 + 3]:
                count += 1
                if first is None:
                    first = (p % SIZE, p // SIZE, self.at(p % SIZE, p // SIZE),
                             other.at(p % SIZE, p // SIZE))
        return count, first

    def save(self, path):
        """Writes the picture as an 8-bit RGB PNG, to look at."""
        with open(path, "wb") as f:
            f.write(encode_png(SIZE, SIZE, self.raw))

    def cannon_columns(self):
        """The columns that hold cannon green in the cannon's rows."""
        return sorted({x for y in CANNON_ROWS for x in range(SIZE)
                       if self.at(x, y) == CANNON_GREEN})

    def gauge_shown(self):
        """The gauge of a running stage: the dark-red dot and a bar well past it."""
        (dx, dy), dot = GAUGE_DOT
        return self.at(dx, dy) == dot

    def shots(self):
        """The top-left corners of the player's 1 x 4 shots (white columns four rows high)."""
        found = []
        for x in range(SIZE):
            for y in range(0, CANNON_ROWS[0] - 3):
                if (all(self.at(x, y + k) == SHOT_WHITE for k in range(4))
                        and (y == 0 or self.at(x, y - 1) != SHOT_WHITE)):
                    found.append((x, y))
        return found


def read_png(path):
    """The simulator's picture at `path`, as a 180 x 180 Picture."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        width, height, rgb = decode_png(data)
    except ValueError as error:
        raise Failure("%s: %s" % (path, error))
    check((width, height) == (SIZE, SIZE), "%s: not a %d x %d picture" % (path, SIZE, SIZE))
    return Picture(rgb, path)


def simulate(sim, script, iterations, workdir, name):
    """The simulator's pictures for `script`, every iteration up to `iterations`, by number."""
    script_path = os.path.join(workdir, name + ".keys")
    with open(script_path, "w") as f:
        f.write(script)
    pictures = os.path.join(workdir, name)
    result = subprocess.run([sim, "--script", script_path, "--iterations", str(iterations),
                             "--png", pictures, "--png-every", "1"],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "the simulator failed (exit %d): %s"
          % (result.returncode, result.stderr.strip()))
    return lambda i: read_png(os.path.join(pictures, "frame-%06d.png" % i))


def same_picture(name, shown, want):
    """Checks two pictures are equal; on a difference, both are left in the working dir."""
    if shown == want:
        return
    count, (x, y, ours, theirs) = shown.differences(want)
    shown.save("web-%s-page.png" % name)
    want.save("web-%s-simulator.png" % name)
    raise Failure("%s: %d pixels differ from the simulator's, the first at (%d, %d): page %s, "
                  "simulator %s (see web-%s-page.png and web-%s-simulator.png)"
                  % (name, count, x, y, ours, theirs, name, name))


# --- The page in the browser ---------------------------------------------------------------

# Installed before the page's own scripts: the game tells it what every pump delivered, as a
# recording's lines, and which iteration's frame each pump showed; it keeps the canvas as each
# pump left it. A player's page has no watcher.
WATCHER = r"""
window.vorlimbaTest = {
  recording: ['0 recording'],  // what the pumps delivered, as the lines of a recording
  frames: [],                  // [iteration, index of its picture]
  sounds: [],                  // [iteration, cue]: the sounds the page started
  pictures: [],                // the canvas at each pump, one entry per run of equal pictures
  lines(text) {
    for (const line of text.split('\n')) if (line) this.recording.push(line);
  },
  frame(iteration) {
    const data = document.getElementById('game').getContext('2d')
        .getImageData(0, 0, 180, 180).data;
    const last = this.pictures[this.pictures.length - 1];
    let same = last !== undefined;
    for (let i = 0; same && i < data.length; ++i) same = data[i] === last[i];
    if (!same && this.pictures.length < 2000) this.pictures.push(data);
    this.frames.push([iteration, this.pictures.length - 1]);
  },
  sound(name) {
    // A sound starts as its pass's frame is first shown, before that pass's pump.
    this.sounds.push([this.iteration() + 1, name]);
  },
  iteration() {
    return this.frames.length ? this.frames[this.frames.length - 1][0] : -1;
  },
  rgb(index) {
    const d = this.pictures[index];
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  },
};
"""


class Site:
    """SITE_DIR served on a free port of 127.0.0.1 while the `with` block runs."""

    def __init__(self, site_dir):
        check(os.path.isfile(os.path.join(site_dir, "index.html")),
              "no page in %s: build it with scripts/web --build-only" % site_dir)
        self.server = serve.make_server(site_dir, 0)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def __enter__(self):
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)


class Game:
    """The page in a tab, with the watcher installed."""

    def __init__(self, browser, url, width=800, height=600, touch=False, extra_script=""):
        self.page = browser.new_page(width=width, height=height, touch=touch,
                                     init_script=WATCHER + extra_script)
        self.page.navigate(url, timeout=LOAD_WITHIN_S)
        self.wait_iteration(2, LOAD_WITHIN_S, "the game's first frames")

    def evaluate(self, expression):
        return self.page.evaluate(expression)

    def iteration(self):
        return self.evaluate("vorlimbaTest.iteration()")

    def wait_iteration(self, n, seconds, what):
        """Waits until iteration n has been presented."""
        deadline = time.monotonic() + seconds
        while self.iteration() < n:
            check(time.monotonic() < deadline, "%s: iteration %d not reached within %s s "
                  "(at %d)" % (what, n, seconds, self.iteration()))
            time.sleep(0.01)

    def frames_later(self, count, what):
        self.wait_iteration(self.iteration() + count, FRAMES_WITHIN_S, what)

    def canvas(self):
        return Picture(self.page.canvas_pixels(), "the page's canvas")

    def wait_canvas(self, seconds, what, test):
        deadline = time.monotonic() + seconds
        while True:
            picture = self.canvas()
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                picture.save("web-timeout.png")
                raise Failure("%s: not seen within %s s (the canvas is in web-timeout.png)"
                              % (what, seconds))
            time.sleep(0.02)

    def key(self, code, down):
        self.page.key(code, down)

    def recording(self):
        """What the page's pumps delivered: the lines of a recording, split into fields."""
        return [line.split() for line in self.evaluate("vorlimbaTest.recording")]

    def ticks(self):
        return [int(fields[0]) for fields in self.recording() if fields[1:] == ["tick"]]

    def frames(self):
        """Every pump's picture as {iteration: Picture}."""
        frames = self.evaluate("vorlimbaTest.frames")
        pictures = {}
        shown = {}
        for iteration, index in frames:
            if index not in pictures:
                raw = base64.b64decode(self.evaluate("vorlimbaTest.rgb(%d)" % index))
                pictures[index] = Picture(raw, "the page's frame %d" % iteration)
            shown[iteration] = pictures[index]
        return shown

    def start_playing(self, start):
        """Starts a game with `start` (a callable that holds the start key and lets go) and
        waits for play: the energy gauge and the cannon."""
        start()
        self.wait_canvas(PLAY_WITHIN_S, "play: the energy gauge and the cannon",
                         lambda p: p.gauge_shown() and p.cannon_columns())

    def cannon_x(self):
        columns = self.canvas().cannon_columns()
        check(columns, "no cannon in the cannon's rows")
        return columns[0]


def hold_key_up(game, code):
    """Presses `code` and lets go at once, as a tap does."""
    game.key(code, True)
    game.key(code, False)


def dark(picture):
    """Whether nothing in the picture is brighter than a darkened frame, but for the card's
    text, which is white, gold or grey."""
    text = {(255, 255, 255), (255, 208, 64), (160, 160, 160)}
    return all(max(picture.at(x, y)) <= 63 or picture.at(x, y) in text
               for y in range(0, SIZE, 3) for x in range(0, SIZE, 3))


def hold_key(game, code, frames=3):
    game.key(code, True)
    game.frames_later(frames, "holding " + code)
    game.key(code, False)


# --- The tests -----------------------------------------------------------------------------

def test_page(browser, site, sim, workdir):
    game = Game(browser, site.url)
    check(game.evaluate("document.title") == "Vorlimba", "the page's title is %r"
          % game.evaluate("document.title"))
    # The favicon is the game's icon, and it loads.
    icon = game.evaluate("""(async () => {
        const link = document.querySelector('link[rel="icon"][sizes="32x32"]');
        if (!link) return null;
        const img = new Image(); img.src = link.href; await img.decode();
        return [new URL(link.href).pathname, img.naturalWidth, img.naturalHeight]; })()""")
    check(icon == ["/icon-32.png", 32, 32], "the page's 32 x 32 icon: %r" % icon)
    with open(os.path.join(HERE, "..", "..", "assets", "icons", "vorlimba-32.png"), "rb") as f:
        want = f.read()
    got = game.evaluate("""(async () => { const r = await fetch('icon-32.png');
        const b = new Uint8Array(await r.arrayBuffer()); let s = '';
        for (const x of b) s += String.fromCharCode(x); return btoa(s); })()""")
    check(base64.b64decode(got) == want, "icon-32.png is not the game's 32 x 32 icon")
    # Everything the page loaded came from its own folder.
    origin = site.url.rstrip("/")
    loaded = game.evaluate("performance.getEntries().map(e => e.name)")
    foreign = [name for name in loaded if name.startswith("http") and not name.startswith(origin)]
    check(not foreign and any(n.endswith("vorlimba.wasm") for n in loaded),
          "the page loaded %r" % loaded)

    # The playfield at the largest whole factor of device pixels that fits beside the hint
    # line, sharp, on black; re-fitted when the window changes.
    style = game.evaluate("""(() => { const s = getComputedStyle(document.getElementById('game'));
        return [s.imageRendering, getComputedStyle(document.body).backgroundColor,
                getComputedStyle(document.documentElement).backgroundColor]; })()""")
    check(style[0] == "pixelated", "the canvas is drawn with image-rendering %s" % style[0])
    check("rgb(0, 0, 0)" in style[1:], "the page's background is %s / %s" % tuple(style[1:]))
    for width, height, scale, factor in [(800, 600, 1, 3), (1920, 1080, 1, 5), (400, 300, 1, 1),
                                         (1000, 1000, 1, 5), (800, 600, 2, 6), (180, 180, 1, 1),
                                         (640, 480, 1.5, 3)]:
        game.page.send("Emulation.setDeviceMetricsOverride",
                       {"width": width, "height": height, "deviceScaleFactor": scale,
                        "mobile": False})
        want_css = SIZE * factor / scale
        deadline = time.monotonic() + 5
        while True:
            box = game.evaluate("""(() => { const r = document.getElementById('game')
                .getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()""")
            if abs(box[2] - want_css) < 0.01 and abs(box[3] - want_css) < 0.01:
                break
            check(time.monotonic() < deadline, "%d x %d at %s device pixels a pixel: the canvas "
                  "is %.2f x %.2f, not %.2f (factor %d)"
                  % (width, height, scale, box[2], box[3], want_css, factor))
            time.sleep(0.02)
        # Centred in what the window shows of the page (less a scroll bar, if any).
        shown_width = game.evaluate("document.documentElement.clientWidth")
        if box[2] <= shown_width:
            centre = box[0] + box[2] / 2
            check(abs(centre - shown_width / 2) <= 1, "%d x %d: the canvas is not centred (%r)"
                  % (width, height, box))
    hint = game.evaluate("""(() => { const h = document.getElementById('hint');
        return [h.textContent, h.getBoundingClientRect().height,
                getComputedStyle(document.getElementById('pad')).display]; })()""")
    check(all(word in hint[0] for word in ("Return", "Space")) and 0 < hint[1] <= 24,
          "the hint line: %r" % hint)
    check(hint[2] == "none", "touch buttons are shown without a touch screen")

    # The keys go to the game from the load, and again after a click.
    state = game.evaluate("[document.hasFocus(), document.activeElement.id]")
    check(state == [True, "game"], "after the load the focus is on %r" % state)
    game.evaluate("document.activeElement.blur()")
    check(game.evaluate("document.activeElement.id") != "game", "the canvas kept the focus")
    for kind in ("mousePressed", "mouseReleased"):
        game.page.send("Input.dispatchMouseEvent", {"type": kind, "x": 5, "y": 5,
                                                    "button": "left", "clickCount": 1})
    check(game.evaluate("document.activeElement.id") == "game",
          "a click does not give the game the focus")


def test_scenes(browser, site, sim, workdir):
    frame = simulate(sim, "0 Return down\n", 4, workdir, "scenes")
    title, card = frame(0), frame(3)
    check(title != card, "the simulator's title and card are the same picture")
    game = Game(browser, site.url)
    # Long enough on the title for it to sleep until a key comes.
    game.frames_later(4, "the title")
    same_picture("title", game.canvas(), title)
    pressed = time.monotonic()
    game.key("Enter", True)
    shown = game.wait_canvas(CARD_WITHIN_S, "the stage-1 card", lambda p: p != title)
    took = time.monotonic() - pressed
    same_picture("card", shown, card)
    game.key("Enter", False)
    # The sleeping title wakes for the key, not at the timer's next tick.
    check(took < KEY_ANSWERED_WITHIN_S, "the card came %.2f s after Return" % took)


def test_play(browser, site, sim, workdir):
    game = Game(browser, site.url)
    title = game.canvas()
    # A held Return starts the game: the next frame shows the card.
    game.key("Enter", True)
    game.wait_canvas(CARD_WITHIN_S, "the card after Return", lambda p: p != title)
    game.frames_later(2, "the card")
    game.key("Enter", False)
    game.wait_canvas(PLAY_WITHIN_S, "play with the energy gauge", Picture.gauge_shown)

    # Right and Space held for a while, then Right let go and Space a little later.
    game.key("ArrowRight", True)
    game.key("Space", True)
    right_from = game.iteration()
    game.frames_later(8, "holding Right and Space")
    game.key("ArrowRight", False)
    right_until = game.iteration()
    game.frames_later(4, "holding Space")
    game.key("Space", False)
    # On past the next timer tick, so that frames after a tick are compared too.
    ticks_before = len(game.ticks())
    deadline = time.monotonic() + 3
    while len(game.ticks()) == ticks_before:
        check(time.monotonic() < deadline, "no timer tick within 3 s of play")
        time.sleep(0.05)
    game.frames_later(3, "play after the tick")

    recording = game.recording()
    shown = game.frames()
    last = max(shown)
    lines = [" ".join(fields) for fields in recording]
    # One line past the last frame compared keeps the simulator on the recording's ticks up to
    # it; a key let go that is not held changes nothing.
    lines.append("%d Left up" % (last + 2))
    frame = simulate(sim, "\n".join(lines) + "\n", last + 1, workdir, "play")

    # What the page's key events became, and what the game did with them.
    downs = {(int(f[0]), f[1]) for f in recording if f[2:] == ["down"]}
    for key in ("Return", "Right", "Space"):
        check(any(k == key for _, k in downs), "the page never delivered %s going down" % key)
    started = min(i for i, k in downs if k == "Return")
    cannon = {i: p.cannon_columns() for i, p in shown.items() if i >= right_from}
    moved = [i for i in range(right_from + 1, right_until)
             if cannon.get(i) and cannon.get(i - 1) and cannon[i][0] == cannon[i - 1][0] + 5]
    check(len(moved) >= 4, "holding Right moved the cannon by 5 in frames %r of %d..%d"
          % (moved, right_from, right_until))
    check(any(p.shots() for i, p in shown.items() if i > right_from),
          "holding Space fired no shot")

    # Frame for frame, the simulator's picture of each iteration.
    compared = 0
    for iteration in sorted(shown):
        same_picture("iteration-%d" % iteration, shown[iteration], frame(iteration))
        compared += 1
    ticks_in_play = [i - 1 for i in game.ticks() if i - 1 > right_from]
    check(ticks_in_play, "no timer tick among the compared play frames")
    print("compared %d frames, iterations 0..%d; Return seen from %d, Right held %d..%d, the "
          "timer ticked in play at the pumps of %r"
          % (compared, last, started, right_from, right_until, ticks_in_play))


def test_focus(browser, site, sim, workdir):
    game = Game(browser, site.url)
    game.start_playing(lambda: hold_key(game, "Enter"))
    game.key("ArrowRight", True)
    x0 = game.cannon_x()
    game.frames_later(2, "holding Right")
    check(game.cannon_x() > x0, "Right held does not move the cannon")

    # Another tab comes to the front: this one is hidden and loses the focus, and no key-up
    # ever reaches it.
    other = browser.new_page()
    browser.send("Target.activateTarget", {"targetId": other.target})
    deadline = time.monotonic() + 5
    while game.evaluate("[document.hasFocus(), document.visibilityState]") != [False, "hidden"]:
        check(time.monotonic() < deadline, "the game's tab neither lost the focus nor hid")
        time.sleep(0.02)
    # The game paused: no frame runs while the tab is hidden, and the canvas shows the pause
    # card over the last frame.
    before = game.iteration()
    time.sleep(1.0)
    check(game.iteration() == before, "a hidden tab ran %d frames in a second"
          % (game.iteration() - before))
    browser.send("Target.activateTarget", {"targetId": game.page.target})
    deadline = time.monotonic() + 5
    while not game.evaluate("document.hasFocus()"):
        check(time.monotonic() < deadline, "the game's tab did not get the focus back")
        time.sleep(0.02)
    time.sleep(0.5)
    check(game.iteration() == before, "coming back went on with the game by itself")
    # P goes on, and Right, let go while the tab was hidden, no longer moves the cannon.
    hold_key_up(game, "KeyP")
    game.frames_later(3, "play after the pause")
    held_x = game.cannon_x()
    check(held_x < 150, "the cannon is at %d, too near the edge to tell" % held_x)
    game.frames_later(3, "play without a key")
    check(game.cannon_x() == held_x, "the cannon moves without a key: losing the focus did "
                                     "not release Right")
    game.key("ArrowRight", False)

    # A window too small for the page scrolls, but never by the game's keys.
    small = Game(browser, site.url, width=150, height=120)
    scroll = "[scrollX, scrollY]"
    check(small.evaluate("[document.documentElement.scrollWidth > innerWidth,"
                         " document.documentElement.scrollHeight > innerHeight]") == [True, True],
          "the small window does not scroll at all")
    for code in ("Space", "ArrowRight", "ArrowLeft", "Enter", "NumpadEnter"):
        small.key(code, True)
        small.key(code, False)
        small.frames_later(2, code)
        check(small.evaluate(scroll) == [0, 0], "%s scrolled the page to %r"
              % (code, small.evaluate(scroll)))
    # Other keys are the browser's: here the arrow down scrolls.
    small.key("ArrowDown", True)
    small.key("ArrowDown", False)
    deadline = time.monotonic() + 3
    while small.evaluate("scrollY") == 0:
        check(time.monotonic() < deadline, "the arrow down does not scroll the page either: the "
                                           "test cannot tell")
        time.sleep(0.02)


def test_pause(browser, site, sim, workdir):
    game = Game(browser, site.url)
    # On the title P does nothing: the title goes on drawing frames.
    title = game.canvas()
    hold_key_up(game, "KeyP")
    game.frames_later(3, "the title after P")
    check(game.canvas() == title, "P on the title changed the picture")
    # F1 shows the help card over the title; the Return that closes it starts no game.
    hold_key_up(game, "F1")
    game.wait_canvas(FRAMES_WITHIN_S, "the help card after F1", dark)
    hold_key_up(game, "Enter")
    game.wait_canvas(FRAMES_WITHIN_S, "the title after the card", lambda p: p == title)
    game.frames_later(5, "the title after the card")
    check(game.canvas() == title and not any(f[1:] == ["Return", "down"]
                                             for f in game.recording()),
          "the Return that closed the help card started a game")
    game.start_playing(lambda: hold_key(game, "Enter"))
    game.key("Space", True)
    game.frames_later(6, "firing")
    for code in ("KeyP", "Escape", "Pause"):
        hold_key_up(game, code)
        paused = game.wait_canvas(FRAMES_WITHIN_S, "the pause card after %s" % code, dark)
        at = game.iteration()
        time.sleep(1.5)
        check(game.iteration() == at and game.canvas() == paused,
              "%s: the paused game moved (iteration %d, then %d)" % (code, at, game.iteration()))
        hold_key_up(game, code)
        game.frames_later(4, "play after the pause")
    game.key("Space", False)
    game.frames_later(2, "play after Space")

    # Every frame the page showed, before, between and after the pauses, is the simulator's.
    recording = game.recording()
    shown = game.frames()
    last = max(shown)
    lines = [" ".join(fields) for fields in recording]
    lines.append("%d Left up" % (last + 2))
    frame = simulate(sim, "\n".join(lines) + "\n", last + 1, workdir, "pause")
    for iteration in sorted(shown):
        same_picture("pause-%d" % iteration, shown[iteration], frame(iteration))
    # Four and a half seconds paused would have ticked the timer four times: in the game, whose
    # passes are 50 ms apart, the ticks in the recording are a second of its clock apart, 20
    # passes (give or take one on a busy machine), pauses or not. (The idle title sleeps
    # until a tick, so there they come close.)
    started = min(int(f[0]) for f in recording if f[1:] == ["Return", "down"])
    ticks = [t for t in game.ticks() if t > started]
    gaps = [b - a for a, b in zip(ticks, ticks[1:])]
    check(len(ticks) >= 3 and all(19 <= g <= 21 for g in gaps),
          "the timer's ticks in the game are not 20 passes apart: %r" % ticks)

    # On a touch screen, the pause button under the playfield pauses.
    touch = Game(browser, site.url, width=400, height=700, touch=True)
    touch.start_playing(lambda: hold_key(touch, "Enter"))
    button = button_centre(touch, "pause")
    touch.page.touch("touchStart", [(button[0], button[1], 1)])
    touch.page.touch("touchEnd", [])
    touch.wait_canvas(FRAMES_WITHIN_S, "the pause card after the pause button", dark)
    at = touch.iteration()
    time.sleep(0.5)
    check(touch.iteration() == at, "the pause button did not stop the game")
    print("paused three times by P, Escape and Pause: %d frames equal the simulator's; the "
          "pause button pauses" % len(shown))


def button_centre(game, name):
    box = game.evaluate("""(() => { const r = document.getElementById('%s')
        .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2,
        r.width, r.height]; })()""" % name)
    check(box[2] > 0 and box[3] > 0, "the %s button is not shown" % name)
    return box[0], box[1]


def test_touch(browser, site, sim, workdir):
    game = Game(browser, site.url, width=400, height=700, touch=True)
    check(game.evaluate("getComputedStyle(document.getElementById('pad')).display") != "none",
          "no touch buttons on a touch screen")
    # The playfield, the buttons and the hint all fit the window.
    bottom = game.evaluate("document.getElementById('hint').getBoundingClientRect().bottom")
    check(bottom <= 700, "the page is %s pixels high in a 700 pixel window" % bottom)
    field = game.evaluate("""(() => { const r = document.getElementById('game')
        .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()""")

    # A touch on the playfield is Return: it starts the game.
    def tap_field():
        game.page.touch("touchStart", [(field[0], field[1], 1)])
        game.frames_later(3, "touching the playfield")
        game.page.touch("touchEnd", [])
    game.start_playing(tap_field)

    # A thumb held on the right button moves the cannon; lifted, the cannon stops.
    x0 = game.cannon_x()
    right = button_centre(game, "right")
    game.page.touch("touchStart", [(right[0], right[1], 2)])
    game.frames_later(4, "touching the right button")
    game.page.touch("touchEnd", [])
    game.frames_later(2, "after the touch")
    x1 = game.cannon_x()
    check(x1 >= x0 + 10, "a touch on the right button moved the cannon from %d to %d" % (x0, x1))
    game.frames_later(3, "no touch")
    check(game.cannon_x() == x1, "the cannon moves on after the touch ended")

    # The fire button fires, while another finger holds the left button.
    left = button_centre(game, "left")
    fire = button_centre(game, "fire")
    game.page.touch("touchStart", [(left[0], left[1], 3)])
    game.page.touch("touchStart", [(left[0], left[1], 3), (fire[0], fire[1], 4)])
    game.wait_canvas(FRAMES_WITHIN_S, "a shot from the fire button", lambda p: p.shots())
    game.page.touch("touchEnd", [])
    check(game.cannon_x() < x1, "the left button held with the fire button did not move the "
                                "cannon")


# A stand-in for the browser's gamepads: one pad in the standard layout that the test sets.
PAD = r"""
window.testPad = {connected: false, axes: [0, 0, 0, 0], pressed: []};
navigator.getGamepads = function() {
  const p = window.testPad;
  if (!p.connected) return [null];
  const buttons = [];
  for (let i = 0; i < 17; ++i) {
    const down = p.pressed.includes(i);
    buttons.push({pressed: down, touched: down, value: down ? 1 : 0});
  }
  return [{id: 'Test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
           axes: p.axes.slice(), buttons: buttons}];
};
"""


def test_gamepad(browser, site, sim, workdir):
    game = Game(browser, site.url, extra_script=PAD)

    def pad(connected=True, axes=(0, 0, 0, 0), pressed=()):
        game.evaluate("window.testPad = %s" % json.dumps(
            {"connected": connected, "axes": list(axes), "pressed": list(pressed)}))

    # The browser announces a pad at its first press.
    pad()
    game.evaluate("window.dispatchEvent(new Event('gamepadconnected'))")

    def press_start():
        pad(pressed=[9])
        game.frames_later(3, "holding Start")
        pad()
    game.start_playing(press_start)

    x0 = game.cannon_x()
    pad(pressed=[15])  # the D-pad's right
    game.frames_later(4, "holding the D-pad right")
    pad()
    game.frames_later(2, "after the D-pad")
    x1 = game.cannon_x()
    check(x1 >= x0 + 10, "the D-pad's right moved the cannon from %d to %d" % (x0, x1))

    pad(axes=(-0.9, 0, 0, 0), pressed=[0])  # the stick far left, and the south button
    game.wait_canvas(FRAMES_WITHIN_S, "a shot from the south button", lambda p: p.shots())
    game.frames_later(2, "the stick left")
    x2 = game.cannon_x()
    check(x2 < x1, "the left stick pushed left did not move the cannon (%d, %d)" % (x1, x2))

    # The pad goes away with the stick still pushed: the cannon stops.
    pad(connected=False)
    game.frames_later(2, "the pad gone")
    x3 = game.cannon_x()
    game.frames_later(3, "no pad")
    check(game.cannon_x() == x3, "the cannon moves on after its pad went away")


def test_sound(browser, site, sim, workdir):
    game = Game(browser, site.url)
    game.frames_later(3, "the title")
    check(game.evaluate("vorlimbaTest.sounds") == [], "the title made a sound")
    check(game.evaluate("vorlimbaSound.volume()") == 70 and
          game.evaluate("vorlimbaSound.muted()") is False, "the sound's defaults")
    game.start_playing(lambda: hold_key(game, "Enter"))
    hold_key(game, "Space", frames=4)
    game.frames_later(30, "play after the shot")
    check(game.evaluate("VorlimbaSoundState()") == "running",
          "the first key did not start the page's sound: its context is %s"
          % game.evaluate("VorlimbaSoundState()"))

    # The same cues, at the same passes, as the simulator hears for what the page delivered.
    heard = [tuple(s) for s in game.evaluate("vorlimbaTest.sounds")]
    last = game.iteration()
    lines = [" ".join(fields) for fields in game.recording()]
    script = os.path.join(workdir, "sound.keys")
    with open(script, "w") as f:
        f.write("\n".join(lines + ["%d Left up" % (last + 2)]) + "\n")
    result = subprocess.run([sim, "--script", script, "--iterations", str(last + 1),
                             "--cues", "-"], capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "the simulator failed: %s" % result.stderr.strip())
    want = [(e["i"], cue) for e in map(json.loads, result.stdout.splitlines())
            for cue in e["cues"]]
    heard = [h for h in heard if h[0] <= last]
    check(heard == want, "the page's sounds %r, the simulator's cues %r" % (heard, want))
    check(("shot" in [cue for _, cue in heard]), "Space made no shot's sound: %r" % heard)

    # M mutes, and the page keeps it; a volume that makes no sense is the default again.
    game.key("KeyM", True)
    game.key("KeyM", False)
    game.page.wait_for("vorlimbaSound.muted()", timeout=5)
    check(game.evaluate("localStorage.getItem('vorlimba.muted')") == "true",
          "M was not kept in the page's storage")
    check(all(fields[1] != "M" for fields in game.recording() if len(fields) > 1),
          "the game saw M")
    game.evaluate("localStorage.setItem('vorlimba.volume', 'loud')")
    again = Game(browser, site.url)
    check(again.evaluate("vorlimbaSound.muted()") is True, "a new page forgot the mute")
    check(again.evaluate("vorlimbaSound.volume()") == 70, "a bad stored volume counted")
    again.evaluate("vorlimbaSound.setVolume(35)")
    check(again.evaluate("localStorage.getItem('vorlimba.volume')") == "35",
          "the page's own control did not keep the volume")
    print("sounds at %r; M mutes and is kept" % heard[:6])


TESTS = {
    "pause": test_pause,
    "page": test_page,
    "scenes": test_scenes,
    "play": test_play,
    "focus": test_focus,
    "touch": test_touch,
    "gamepad": test_gamepad,
    "sound": test_sound,
}


def stop(signum, frame):
    # Ended from outside (a test timeout, Ctrl+C): close the browser and the server first.
    raise SystemExit(128 + signum)


def main():
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if len(sys.argv) != 4 or sys.argv[1] not in TESTS:
        print(__doc__, file=sys.stderr)
        return 2
    name, site_dir, sim = sys.argv[1:]
    try:
        with tempfile.TemporaryDirectory(prefix="vorlimba-web-test-") as workdir, \
                Site(site_dir) as site, cdp.Browser() as browser:
            try:
                TESTS[name](browser, site, sim, workdir)
            except (Failure, cdp.CdpError):
                log = browser.log()
                if log:
                    print("--- the browser's log (its end) ---\n" + log[-3000:], file=sys.stderr)
                raise
    except (Failure, cdp.CdpError) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    print("ok: %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
