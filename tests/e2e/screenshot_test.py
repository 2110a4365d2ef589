#!/usr/bin/env python3
"""Screenshots in the real window among hostile files.

    screenshot_test.py hostile-files VORLIMBA
        Under a file-size limit (64 bytes, less than any picture), started as a shell starts it (SIGXFSZ at its
        default), F12 is one error line with the system's reason, and the game goes on; the
        temporary file of a save cut short earlier is taken away. With user-dirs.dirs a FIFO
        that no one writes, F12 neither freezes the game nor waits for it: the screenshot goes
        to ~/Pictures. Closing the window still ends the game with status 0.

Needs Xvfb and xdotool. Every wait is bounded.
"""

import os
import resource
import signal
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from xsession import (base_env, check, config_home, find_window, home_dir,  # noqa: E402
                      need_tools, on_private_server, run_modes, send_close_request,
                      stop_process, wait_until)

WAIT_S = 60
LEFT_PART = ".vorlimba-0badc0de.png.part"


class Window:
    """The game on `xvfb`, its standard output and error read together."""

    def __init__(self, xvfb, private, name, preexec_fn=None):
        self.env = base_env(private)
        self.env["DISPLAY"] = xvfb.display
        self.display = xvfb.display
        self.name = name
        # Read through a pipe, which no file-size limit cuts short.
        self.proc = subprocess.Popen([GAME, "--scale", "1"], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, preexec_fn=preexec_fn)
        self.out = bytearray()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.window = find_window(self.env, name, self.alive)
        self.tool("xdotool", "windowfocus", "--sync", str(self.window))

    def read(self):
        for chunk in iter(lambda: self.proc.stdout.read1(4096), b""):
            self.out += chunk

    def output(self):
        return bytes(self.out).decode(errors="replace")

    def alive(self):
        check(self.proc.poll() is None, "%s: the game ended with status %s:\n%s"
              % (self.name, self.proc.returncode, self.output()))
        return True

    def tool(self, *args):
        result = subprocess.run(args, env=self.env, capture_output=True, timeout=WAIT_S)
        check(result.returncode == 0, "%s failed: %s" % (" ".join(args), result.stderr))

    def screenshot(self, line_start):
        """Presses F12 and returns the first output line that starts with `line_start`."""
        self.tool("xdotool", "key", "--window", str(self.window), "F12")

        def line():
            self.alive()
            whole = self.output().split("\n")[:-1]  # a line still being written is left out
            return [l for l in whole if l.startswith(line_start)]
        return wait_until("%s: a line starting %r" % (self.name, line_start), WAIT_S, line)[0]

    def close(self):
        send_close_request(self.display, self.window)
        try:
            status = self.proc.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            stop_process(self.proc)
            raise
        check(status == 0, "%s: exit status %d after the close button:\n%s"
              % (self.name, status, self.output()))


def size_limited():
    resource.setrlimit(resource.RLIMIT_FSIZE, (64, resource.RLIM_INFINITY))
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)


def hostile_files(xvfb, private):
    os.makedirs(config_home(private), exist_ok=True)
    dirs = os.path.join(config_home(private), "user-dirs.dirs")
    with open(dirs, "w") as f:
        f.write('XDG_PICTURES_DIR="$HOME/Bilder"\n')
    folder = os.path.join(home_dir(private), "Bilder", "Vorlimba")
    os.makedirs(folder)
    with open(os.path.join(folder, LEFT_PART), "wb") as f:
        f.write(b"\x89PNG half a picture")

    # A picture larger than the limit: the write fails, the game goes on.
    g = Window(xvfb, private, "limited", preexec_fn=size_limited)
    try:
        line = g.screenshot("vorlimba: cannot save a screenshot:")
        check(line == "vorlimba: cannot save a screenshot: cannot write a screenshot in '%s': "
              "File too large" % folder, "limited: the line was %r" % line)
        check(os.listdir(folder) == [], "limited: the folder holds %s" % os.listdir(folder))
        g.close()
    finally:
        stop_process(g.proc)

    # user-dirs.dirs a FIFO with no writer: never opened to wait on.
    os.remove(dirs)
    os.mkfifo(dirs)
    g = Window(xvfb, private, "fifo")
    try:
        pictures = os.path.join(home_dir(private), "Pictures", "Vorlimba")
        line = g.screenshot(pictures + "/vorlimba-")
        check(line.endswith(".png") and os.path.getsize(line) > 0, "fifo: saved %r" % line)
        g.close()
    finally:
        stop_process(g.proc)
    print("under a file-size limit F12 was one line with its reason and the game went on; a "
          "FIFO for user-dirs.dirs did not stop F12")


def main(argv):
    global GAME

    def run(game):
        global GAME
        GAME = game
        need_tools("Xvfb", "xdotool")
        on_private_server("hostile-files", hostile_files)()
    return run_modes(__doc__, {"hostile-files": (run, 1)}, argv)


GAME = None
if __name__ == "__main__":
    sys.exit(main(sys.argv))
