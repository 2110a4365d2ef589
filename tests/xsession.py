"""The X session helpers shared by the window tests and the window benchmark: a private X
server (Xvfb) on a free display, an environment with no other display in it and settings of
its own, bounded waits, and the close request a window manager's close button sends.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 640, 480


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
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


def check(condition, message):
    if not condition:
        raise Failure(message)


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    check(not missing, "missing tools: %s (scripts/setup installs them)" % " ".join(missing))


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
    """The environment of a desktop session with no display named yet, whose settings live
    in `private_dir`/config: no test reads or writes the user's own."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY",
                        "GDK_SCALE")}
    # A session's runtime directory, empty: no Wayland compositor can be found in it.
    env["XDG_RUNTIME_DIR"] = private_dir
    env["XDG_CONFIG_HOME"] = config_home(private_dir)
    return env


def config_home(private_dir):
    """The XDG_CONFIG_HOME that base_env(private_dir) gives."""
    return os.path.join(private_dir, "config")


def settings_path(private_dir):
    """Where the game keeps its settings under base_env(private_dir)."""
    return os.path.join(config_home(private_dir), "vorlimba", "settings.ini")


class Xvfb:
    """A private X server on a free display number, chosen by the server itself."""

    def __init__(self, log_path, width=SCREEN_W, height=SCREEN_H):
        need_tools("Xvfb")
        self.width, self.height = width, height
        self.log = open(log_path, "wb")
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: the server must not reset when its last client leaves, or a game
            # connecting just as a probe disconnects finds no display.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
            stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,),
            start_new_session=True)
        os.close(write_end)
        try:
            # The server writes its display number once it accepts connections.
            number = b""
            deadline = time.monotonic() + 15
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


def send_close_request(display, window):
    """What a window manager's close button sends: WM_PROTOCOLS with WM_DELETE_WINDOW."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class XClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

    dpy = xlib.XOpenDisplay(display.encode())
    check(dpy, "cannot connect to %s to send the close request" % display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(xlib.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0,
              "XSendEvent failed")
        xlib.XFlush(dpy)
    finally:
        xlib.XCloseDisplay(dpy)


class XClient:
    """A connection of our own to the X server, for what must be quick: the pixels of a window
    read straight from the server (XGetImage: well under a millisecond for the playfield, so
    every frame is seen) and keys pressed through the XTEST extension, as a keyboard presses
    them (they go to the window with the keyboard focus). An X error (a window that has gone)
    does not end the caller: the call that caused it returns None instead."""

    ZPIXMAP = 2
    ALL_PLANES = (1 << 64) - 1

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                    ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                    ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                    ("create_image", ctypes.c_void_p),
                    ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]

    def __init__(self, display):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XStringToKeysym.restype = ctypes.c_ulong
        xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XGetImage.restype = ctypes.POINTER(XClient.XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        self.xlib, self.xtst = xlib, xtst
        self.errors = 0

        # Kept referenced for as long as the library may call it.
        @ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        def on_error(_dpy, _event):
            self.errors += 1
            return 0
        self._on_error = on_error
        xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        xlib.XSetErrorHandler(ctypes.cast(on_error, ctypes.c_void_p))

        self.dpy = xlib.XOpenDisplay(display.encode())
        check(self.dpy, "cannot connect to the X server on %s" % display)
        ints = [ctypes.c_int() for _ in range(4)]
        check(xtst.XTestQueryExtension(self.dpy, *[ctypes.byref(i) for i in ints]),
              "the X server on %s has no XTEST extension" % display)
        self.held = set()

    def close(self):
        for key in list(self.held):
            self.key(key, False)
        self.xlib.XCloseDisplay(self.dpy)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def key(self, name, down):
        """Presses (down) or releases the key of the keysym `name` ("Right", "Return")."""
        code = self.xlib.XKeysymToKeycode(self.dpy, self.xlib.XStringToKeysym(name.encode()))
        check(code != 0, "no key code for %s" % name)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.xlib.XFlush(self.dpy)
        (self.held.add if down else self.held.discard)(name)

    def pixels(self, window, x, y, w, h):
        """The w x h pixels of `window` at (x, y) as RGB bytes, row by row; None when the
        window cannot be read (it has gone)."""
        before = self.errors
        image = self.xlib.XGetImage(self.dpy, window, x, y, w, h, self.ALL_PLANES, self.ZPIXMAP)
        if not image or self.errors != before:
            return None
        try:
            img = image.contents
            check(img.bits_per_pixel == 32 and img.byte_order == 0 and
                  img.red_mask == 0xFF0000 and img.blue_mask == 0xFF,
                  "the window's pixels are not 32-bit little-endian xRGB")
            raw = ctypes.string_at(img.data, img.bytes_per_line * h)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        rgb = bytearray(w * h * 3)
        for row in range(h):
            line = raw[row * img.bytes_per_line:row * img.bytes_per_line + w * 4]
            out = row * w * 3
            # Little-endian xRGB: blue, green, red, unused.
            rgb[out:out + w * 3:3] = line[2::4]
            rgb[out + 1:out + w * 3:3] = line[1::4]
            rgb[out + 2:out + w * 3:3] = line[0::4]
        return bytes(rgb)
