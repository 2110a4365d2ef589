"""The X session helpers shared by the window tests and the window benchmarks: a private X
server (Xvfb) on a free display, an environment with no other display in it and settings of
its own, a window manager (openbox), bounded waits, the game's window found, the close request
a window manager's close button sends, and a connection of our own (python3-xlib) for keys,
pixels and the cursor. The game's run in its window is game_window.py's.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, Xatom
from Xlib import error as xerror
from Xlib.display import Display
from Xlib.protocol import event as xevent

from pngfile import Picture, PictureError

# The screen the window tests run on unless they ask for another: the window opens there at
# 180 x 180 (a second 180 is more than three quarters of 400), and grows to 360 x 360.
SCREEN_W, SCREEN_H = 640, 400


class Failure(Exception):
    pass


def run_modes(doc, modes, argv):
    """The main() of a test script whose first argument names what to test: modes maps each
    name to (function, how many arguments follow it, or None for any number). Runs it and
    returns the exit status: 0, 1 on a Failure (printed as FAILED: ...), 2 with the script's doc
    for a bad command line."""
    if (len(argv) < 2 or argv[1] not in modes or
            modes[argv[1]][1] not in (None, len(argv) - 2)):
        print(doc, file=sys.stderr)
        return 2
    try:
        modes[argv[1]][0](*argv[2:])
    except (Failure, PictureError) as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


def check(condition, message):
    if not condition:
        raise Failure(message)


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    check(not missing, "missing tools: %s (scripts/setup installs them)" % " ".join(missing))


def run_command(args, timeout=60, **kwargs):
    """Runs a command to its end and captures its output; a missing or hung command fails."""
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    except FileNotFoundError:
        raise Failure("%s is not installed (scripts/setup installs it)" % args[0])
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %d s" % (" ".join(args), timeout))


def wait_until(what, seconds, probe, interval=0.05):
    """Calls probe() until it returns something true, at most `seconds` long."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("gave up after %.0f s waiting for %s" % (seconds, what))
        time.sleep(interval)


def base_env(private_dir):
    """The environment of a desktop session with no display named yet, whose home is
    `private_dir`/home and whose settings live in `private_dir`/config: no test reads or writes
    the user's own files (settings, screenshots, a window manager's cache)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY",
                        "GDK_SCALE", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "XDG_DATA_HOME",
                        "XDG_CACHE_HOME", "XDG_STATE_HOME")}
    env["HOME"] = home_dir(private_dir)
    os.makedirs(env["HOME"], exist_ok=True)
    # A session's runtime directory, empty: no Wayland compositor can be found in it.
    env["XDG_RUNTIME_DIR"] = private_dir
    env["XDG_CONFIG_HOME"] = config_home(private_dir)
    # Sound goes to SDL's silent driver: a test machine has no sound card, and the game's
    # sound tests name the driver they want.
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def home_dir(private_dir):
    """The HOME that base_env(private_dir) gives."""
    return os.path.join(private_dir, "home")


def config_home(private_dir):
    """The XDG_CONFIG_HOME that base_env(private_dir) gives."""
    return os.path.join(private_dir, "config")


def settings_path(private_dir):
    """Where the game keeps its settings under base_env(private_dir)."""
    return os.path.join(config_home(private_dir), "vorlimba", "settings.ini")


def read_settings(private_dir):
    """The game's settings file under base_env(private_dir), as text; None when there is none."""
    path = settings_path(private_dir)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read()


class Xvfb:
    """A private X server on a free display number, chosen by the server itself, with one
    width x height screen of `depth` bits a pixel."""

    def __init__(self, log_path, width=SCREEN_W, height=SCREEN_H, depth=24):
        need_tools("Xvfb")
        self.width, self.height, self.depth = width, height, depth
        self.log = open(log_path, "wb")
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: the server must not reset when its last client leaves, or a game
            # connecting just as a probe disconnects finds no display.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx%d" % (width, height, depth), "-nolisten", "tcp", "-noreset"],
            stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,),
            start_new_session=True)
        os.close(write_end)
        try:
            # The server writes its display number once it accepts connections.
            number = b""
            deadline = time.monotonic() + 60
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                check(left > 0 and self.proc.poll() is None,
                      "Xvfb did not start; see %s" % log_path)
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 16)
                    check(chunk, "Xvfb did not start; see %s" % log_path)
                    number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)

    def stop(self):
        stop_process(self.proc)
        self.log.close()


def on_private_server(name, case, width=SCREEN_W, height=SCREEN_H, grab=False, depth=24):
    """The function of a test's mode `name`: case(xvfb, private, *args) run in a temporary
    folder of its own, `private`, on a private width x height X server of `depth` bits a pixel
    held open for the whole case (its log is xvfb-NAME.log in the working directory); with
    `grab`, case(xvfb, grabber, private, *args), `grabber` a connection of our own to the
    server (which reads 24-bit pixels only)."""
    def run(*args):
        with tempfile.TemporaryDirectory(prefix="vorlimba-%s-" % name) as private:
            xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb-%s.log" % name), width, height,
                        depth)
            try:
                with ServerHold(xvfb.display):
                    if not grab:
                        case(xvfb, private, *args)
                        return
                    with XClient(xvfb.display) as grabber:
                        case(xvfb, grabber, private, *args)
            finally:
                xvfb.stop()
    return run


def start_openbox(xvfb, private, seconds=60):
    """openbox managing the screen of `xvfb` (full screen needs a window manager to grant
    it), in base_env(private), its output in PRIVATE/openbox.log: (its process, that log), once
    it has announced itself on the root window. The caller stops it with stop_process and
    closes the log."""
    env = base_env(private)
    env["DISPLAY"] = xvfb.display
    log = open(os.path.join(private, "openbox.log"), "wb")
    proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def managing():
        if proc.poll() is not None:
            raise Failure("openbox ended with status %d; see %s" % (proc.returncode, log.name))
        return "window id #" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
            text=True, timeout=20).stdout
    try:
        wait_until("openbox to manage the screen", seconds, managing)
    except Failure:
        stop_process(proc)
        log.close()
        raise
    return proc, log


class Panel:
    """A desktop panel along the bottom of the screen, `height` pixels high, as a desktop's
    taskbar is: a dock window that reserves its strip (_NET_WM_STRUT_PARTIAL), which a window
    manager leaves out of the usable area it announces (_NET_WORKAREA). Returns once the window
    manager does."""

    def __init__(self, xvfb, height):
        self.dpy = connect(xvfb.display, "to show a panel")
        try:
            screen = self.dpy.screen()
            width, full = screen.width_in_pixels, screen.height_in_pixels
            self.window = screen.root.create_window(
                0, full - height, width, height, 0, screen.root_depth, X.InputOutput,
                X.CopyFromParent, background_pixel=screen.black_pixel)
            atom = self.dpy.intern_atom
            self.window.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                                        [atom("_NET_WM_WINDOW_TYPE_DOCK")])

            # left, right, top, bottom, then where along each edge the strip runs.
            self.window.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                                        [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1])
            self.window.change_property(atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32,
                                        [0, 0, 0, height])
            self.window.map()
            self.dpy.sync()
            wm_state = atom("WM_STATE")
            looks = [0]

            # openbox still starting up on a busy machine can miss a window mapped meanwhile
            # and never take it in (the panel gets no WM_STATE): until the area is right, a
            # panel it has not taken in is mapped again now and then, which asks it anew.
            def reserved():
                area = self.work_area(full - height)
                looks[0] += 1
                if area is None and looks[0] % 20 == 0 and \
                        self.window.get_full_property(wm_state, X.AnyPropertyType) is None:
                    self.window.unmap()
                    self.window.map()
                    self.dpy.sync()
                return area
            self.area = wait_until("the window manager to leave the panel out of the work area",
                                   60, reserved)
        except BaseException:
            self.dpy.close()
            raise

    def work_area(self, bottom):
        """The usable area (x, y, w, h) once it ends at `bottom`, else None."""
        got = self.dpy.screen().root.get_full_property(self.dpy.intern_atom("_NET_WORKAREA"),
                                                       X.AnyPropertyType)
        if got is None or len(got.value) < 4:
            return None
        x, y, w, h = (int(v) for v in got.value[:4])
        return (x, y, w, h) if y + h == bottom else None

    def close(self):
        self.dpy.close()


def stop_process(proc):
    """Ends `proc` if it still runs: politely first, then for sure after five seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_tool(env, *args):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=20)
    return result.returncode, result.stdout


def find_window(env, what, alive=None, seconds=60, name="Vorlimba"):
    """The id of the one visible window named `name` on env's display, once there is one:
    at most `seconds` long (generous: a busy machine can take many seconds to start a program
    and map its window), calling alive() (which raises when the program has ended) before each
    look. `what` names the run in messages."""
    def look():
        if alive is not None:
            alive()
        try:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^%s$" % name], env=env, capture_output=True, text=True,
                                   timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return found.stdout.split() if found.returncode == 0 else None
    ids = wait_until('%s: a visible window named "%s"' % (what, name), seconds, look)
    check(len(ids) == 1, "%s: more than one window named %s: %s" % (what, name, ids))
    return int(ids[0])


def connect(display, why):
    """A connection of our own to the X server on `display` (python3-xlib)."""
    try:
        return Display(display)
    except (xerror.DisplayError, OSError) as error:
        raise Failure("cannot connect to the X server on %s %s: %s" % (display, why, error))


class ServerHold:
    """An X connection of our own, open for the whole test. An X server resets itself when its
    last client leaves, and a game started during the reset can fail to connect; with this
    client there is always one left."""

    def __init__(self, display):
        self.dpy = connect(display, "to hold it open")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.dpy.close()


def send_close_request(display, window):
    """What a window manager's close button sends: WM_PROTOCOLS with WM_DELETE_WINDOW."""
    dpy = connect(display, "to send the close request")
    try:
        target = dpy.create_resource_object("window", window)
        message = xevent.ClientMessage(
            window=target, client_type=dpy.intern_atom("WM_PROTOCOLS"),
            data=(32, [dpy.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=X.NoEventMask)
        dpy.sync()
    finally:
        dpy.close()


class XClient:
    """A connection of our own to the X server, for what must be quick: the pixels of a window
    read straight from the server (GetImage: a few milliseconds for the playfield, so every
    frame is seen) and keys pressed through the XTEST extension, as a keyboard presses them
    (they go to the window with the keyboard focus). A window that has gone does not end the
    caller: its pixels are None."""

    def __init__(self, display):
        self.dpy = connect(display, "to press keys and read pixels")
        check(self.dpy.has_extension("XTEST"),
              "the X server on %s has no XTEST extension" % display)
        check(self.dpy.display.info.image_byte_order == X.LSBFirst and
              any(f.depth == 24 and f.bits_per_pixel == 32
                  for f in self.dpy.display.info.pixmap_formats),
              "the X server on %s does not keep 24-bit pixels as little-endian xRGB" % display)
        self.held = set()

    def close(self):
        for key in list(self.held):
            self.key(key, False)
        self.dpy.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def key(self, name, down):
        """Presses (down) or releases the key of the keysym `name` ("Right", "Return")."""
        code = self.dpy.keysym_to_keycode(XK.string_to_keysym(name))
        check(code != 0, "no key code for %s" % name)
        self.dpy.xtest_fake_input(X.KeyPress if down else X.KeyRelease, code)
        self.dpy.flush()
        (self.held.add if down else self.held.discard)(name)

    def pixels(self, window, x, y, w, h):
        """The w x h pixels of `window` at (x, y) as RGB bytes, row by row; None when the
        window cannot be read (it has gone)."""
        try:
            image = self.dpy.create_resource_object("window", window).get_image(
                x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError:
            return None
        check(image.depth == 24 and len(image.data) == w * h * 4,
              "the window's pixels are not 24-bit xRGB (depth %d, %d bytes)"
              % (image.depth, len(image.data)))
        # Little-endian xRGB: blue, green, red, unused.
        data = image.data
        rgb = bytearray(w * h * 3)
        rgb[0::3] = data[2::4]
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return bytes(rgb)

    def picture(self, window, w=180, h=None, what="the window"):
        """The window's top-left w x h pixels as a Picture; None when it has gone."""
        h = w if h is None else h
        raw = self.pixels(window, 0, 0, w, h)
        return None if raw is None else Picture(raw, what, w, h)


class CursorProbe:
    """Whether the mouse pointer can be seen, from the cursor image the X server shows
    (XFixes): SDL hides it by giving the window an empty cursor."""

    def __init__(self, display):
        self.dpy = connect(display, "to read the cursor")
        check(self.dpy.has_extension("XFIXES"), "the X server has no XFIXES extension")
        self.dpy.xfixes_query_version()

    def visible(self):
        image = self.dpy.xfixes_get_cursor_image(None)
        return any(pixel >> 24 for pixel in image.cursor_image)

    def close(self):
        self.dpy.close()
