"""A headless Chromium driven over the DevTools protocol, with Python's standard library only.

The browser talks on a pipe (--remote-debugging-pipe: it reads commands on its descriptor 3
and writes answers and events on 4, each message JSON ended by a NUL byte), so no port is
opened and nothing has to be downloaded. Every browser gets a fresh temporary HOME and
profile, and leaves no process behind: `close` ends the whole process group.
"""
import base64
import ctypes
import ctypes.util
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time


class CdpError(Exception):
    pass


PR_SET_PDEATHSIG = 1
try:
    LIBC = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
except OSError:
    LIBC = None


# What a physical key sends: its DOM `key`, its Windows key code, the text it types.
KEYS = {
    "Enter": ("Enter", 13, "\r"),
    "NumpadEnter": ("Enter", 13, "\r"),
    "Space": (" ", 32, " "),
    "ArrowLeft": ("ArrowLeft", 37, None),
    "ArrowRight": ("ArrowRight", 39, None),
    "ArrowUp": ("ArrowUp", 38, None),
    "ArrowDown": ("ArrowDown", 40, None),
    "PageDown": ("PageDown", 34, None),
    "KeyM": ("m", 77, "m"),
    "KeyP": ("p", 80, "p"),
    "Escape": ("Escape", 27, None),
    "Pause": ("Pause", 19, None),
    "F1": ("F1", 112, None),
}

BROWSER_FLAGS = [
    "--headless=new",
    "--remote-debugging-pipe",
    # The machine's network is closed, and a test run must not wait for it.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--mute-audio",
    "--password-store=basic",
]


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no Chromium found (scripts/setup installs the chromium package)")


class Browser:
    """One headless browser. Use it as a context manager, so that it always ends."""

    def __init__(self, executable=None, extra_flags=()):
        self.executable = executable or find_browser()
        self.extra_flags = list(extra_flags)
        self.process = None
        self.home = None
        self._next_id = 0
        self._answers = {}
        self._answered = threading.Condition()
        self._events = queue.Queue()
        self._lock = threading.Lock()
        self._reader = None
        self._closed_reading = False

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        self.home = tempfile.mkdtemp(prefix="vorlimba-browser-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def child_pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
            # Should this process be killed before it can close the browser, the browser
            # goes with it (its helpers follow when it ends).
            if LIBC is not None:
                LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)

        flags = list(BROWSER_FLAGS)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        flags.append("--user-data-dir=" + os.path.join(self.home, "profile"))
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(self.home, "browser.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [self.executable, *flags, *self.extra_flags, "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env,
                pass_fds=(3, 4), preexec_fn=child_pipes, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._out = os.fdopen(to_browser_w, "wb", buffering=0)
        self._in = os.fdopen(from_browser_r, "rb", buffering=0)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = self._in.read(65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self._answered:
                        self._answers[message["id"]] = message
                        self._answered.notify_all()
                else:
                    self._events.put(message)
        with self._answered:
            self._closed_reading = True
            self._answered.notify_all()

    def send(self, method, params=None, session=None, timeout=20):
        """Sends one command and returns its result; raises CdpError on an error or a timeout."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
            message = {"id": ident, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            self._out.write(json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._answered:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"{method}: no answer within {timeout} s")
                if self._closed_reading:
                    raise CdpError(f"{method}: the browser went away\n{self.log()}")
                self._answered.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise CdpError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def wait_event(self, method, session=None, timeout=20, predicate=None):
        """The next event `method` (of `session`), skipping others; bounded by `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpError(f"no {method} event within {timeout} s")
            try:
                event = self._events.get(timeout=left)
            except queue.Empty:
                continue
            if event.get("method") != method:
                continue
            if session and event.get("sessionId") != session:
                continue
            if predicate and not predicate(event.get("params", {})):
                continue
            return event.get("params", {})

    def new_page(self, width=800, height=600, touch=False, init_script=None):
        """A new tab of `width` x `height` CSS pixels, not yet showing anything."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        page.send("Page.enable")
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        if touch:
            page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if init_script:
            page.send("Page.addScriptToEvaluateOnNewDocument", {"source": init_script})
        return page

    def close(self):
        if self.process is None:
            return
        try:
            if self.process.poll() is None:
                try:
                    self.send("Browser.close", timeout=5)
                except CdpError:
                    pass
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
        finally:
            # The renderers and helpers are in the browser's process group: none stays behind.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            for stream in (self._out, self._in):
                try:
                    stream.close()
                except OSError:
                    pass
            if self._reader:
                self._reader.join(timeout=5)
            shutil.rmtree(self.home, ignore_errors=True)
            self.process = None


class Page:
    """One tab, with the commands the tests use."""

    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def send(self, method, params=None, timeout=20):
        return self.browser.send(method, params, session=self.session, timeout=timeout)

    def navigate(self, url, timeout=20):
        self.send("Page.navigate", {"url": url})
        self.browser.wait_event("Page.loadEventFired", session=self.session, timeout=timeout)

    def evaluate(self, expression, timeout=20):
        """The value of a JavaScript expression (a promise is awaited)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"JavaScript failed: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10, interval=0.02):
        """Polls a JavaScript expression until it is truthy, and returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"still false after {timeout} s: {expression}")
            time.sleep(interval)

    def key(self, code, down):
        """A real key event for the physical key `code`, as the keyboard sends it."""
        key, key_code, text = KEYS[code]
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": key,
                  "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
        if code == "NumpadEnter":
            params["location"] = 3
        if down and text:
            params["text"] = text
            params["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", params)

    def touch(self, kind, points):
        """A touch event: kind is touchStart, touchMove, touchEnd or touchCancel; points are
        (x, y, id) in CSS pixels."""
        self.send("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": ident} for x, y, ident in points]})

    def canvas_pixels(self, selector="#game"):
        """The canvas's pixels as bytes, RGB row by row."""
        encoded = self.evaluate(
            "(() => { const c = document.querySelector(%s);"
            " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 4)"
            " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            " return btoa(s); })()" % json.dumps(selector))
        return base64.b64decode(encoded)
