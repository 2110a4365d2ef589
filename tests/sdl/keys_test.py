#!/usr/bin/env python3
"""The keyboard's keys in the real game on a private X server (Xvfb): by their label on the
player's layout, and as the settings file binds them.

    keys_test.py french-layout VORLIMBA
        under a French (AZERTY) layout (setxkbmap fr), the key that a US keyboard has at M's
        place prints a comma and does not mute; the key labelled M (the US semicolon's place)
        mutes, and the settings file keeps the choice. The game's keys keep their places: the
        arrows move the cannon, Return starts a game.
    keys_test.py rebound VORLIMBA VORLIMBA_SIM
        with `left = A` in the settings file's [keys] section, A moves the cannon to the left
        and the left arrow, whose job A took, does nothing: the recording has the Left that A
        pressed and none while the arrow was held, and the simulator's replay shows the cannon
        move.
    keys_test.py bad-name VORLIMBA
        a [keys] line naming a key that is not in the table is one warning naming the file and
        the line, and its job keeps its defaults: the left arrow still moves the cannon; the
        file's other lines still count (D moves it right).

Every run of the game has settings of its own (XDG_CONFIG_HOME in a temporary directory).
Needs Xvfb, xdotool, setxkbmap and the X keyboard data. Every wait is bounded; pictures of what
went wrong are left as PNG files in the working directory.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_pictures import cannon_columns, playfield, simulate  # noqa: E402
from game_window import WAIT_S, GameWindow, wait_overlay  # noqa: E402
from xsession import (XClient, check, need_tools, on_private_server,  # noqa: E402
                      read_settings, run_command, run_modes, settings_path, wait_until)

from Xlib import XK  # noqa: E402


def write_settings(private, text):
    path = settings_path(private)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def keycode(grabber, keysym):
    return grabber.dpy.keysym_to_keycode(XK.string_to_keysym(keysym))


def tap(grabber, keysym):
    grabber.key(keysym, True)
    grabber.key(keysym, False)


def cannon_at(picture):
    """The cannon's left edge in a picture of the window, or None where no whole cannon
    stands."""
    columns = cannon_columns(playfield(picture))
    if len(columns) == 9 and columns[-1] - columns[0] == 8:
        return columns[0]
    return None


def wait_for_cannon(g, what, test):
    """Watches the window until test(the cannon's left edge) holds; that edge."""
    _, picture = g.watch(WAIT_S, until=lambda i, p: (
        cannon_at(p) is not None and test(cannon_at(p))))
    return cannon_at(picture)


def french_layout(xvfb, grabber, private, game):
    result = run_command(["setxkbmap", "-display", xvfb.display, "fr"])
    check(result.returncode == 0, "setxkbmap fr failed: %s" % result.stderr)
    # Keys pressed by their French labels, from a connection that knows the new layout.
    with XClient(xvfb.display) as keys:
        # The layout is the French one: M is where a US keyboard has the semicolon (key code
        # 47), a comma where it has M (58).
        check(keycode(keys, "m") == 47 and keycode(keys, "comma") == 58,
              "setxkbmap fr: M is key %d and the comma key %d, not 47 and 58"
              % (keycode(keys, "m"), keycode(keys, "comma")))
        play_french(xvfb, grabber, keys, private, game)


def play_french(xvfb, grabber, keys, private, game):
    g = GameWindow(xvfb, game, private, "french", grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        # The comma at M's place: nothing. F1 after it shows the card once both are read.
        tap(keys, "comma")
        tap(keys, "F1")
        wait_overlay(g, "help")
        check("muted = true" not in (read_settings(private) or ""),
              "french: the comma key at M's place muted the sound:\n%s" % read_settings(private))
        tap(keys, "Escape")
        wait_overlay(g, "none")
        # The key labelled M mutes.
        tap(keys, "m")
        wait_until("french: M to mute, kept in the settings file", WAIT_S,
                   lambda: g.alive() or "muted = true" in (read_settings(private) or ""))
        # The game's keys keep their places.
        g.start_play()
        start = wait_for_cannon(g, "the cannon", lambda x: True)
        keys.key("Right", True)
        try:
            wait_for_cannon(g, "the cannon moved right", lambda x: x > start)
        finally:
            keys.key("Right", False)
        g.close()
        check(g.output() == "", "french: the game said:\n%s" % g.output())
    finally:
        g.stop()


def recording_events(path):
    with open(path, encoding="utf-8") as f:
        return [line.split(None, 1) for line in f.read().splitlines()
                if line and not line.startswith("#")]


def rebound(xvfb, grabber, private, game, sim):
    write_settings(private, "[keys]\nleft = A\n")
    recording = os.path.join(private, "game.keys")
    g = GameWindow(xvfb, game, private, "rebound", ["--record", recording], grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        g.start_play()
        start = wait_for_cannon(g, "the cannon", lambda x: True)
        # The left arrow is no one's key now: held with Right, the cannon goes right.
        grabber.key("Left", True)
        grabber.key("Right", True)
        try:
            right = wait_for_cannon(g, "the cannon moved right", lambda x: x > start + 4)
        finally:
            grabber.key("Right", False)
            grabber.key("Left", False)
        grabber.key("a", True)
        try:
            wait_for_cannon(g, "the cannon moved left with A", lambda x: x < right - 4)
        finally:
            grabber.key("a", False)
        g.close()
        check(g.output() == "", "rebound: the game said:\n%s" % g.output())
    finally:
        g.stop()
    events = recording_events(recording)
    first = {}
    for at, what in events[1:]:
        first.setdefault(what, int(at))
    check("Left down" in first and "Right down" in first,
          "rebound: the recording has no Left or no Right:\n%s" % events)
    check(first["Left down"] > first["Right down"],
          "rebound: Left went down at iteration %d, before Right (%d): the arrow still moved "
          "the cannon" % (first["Left down"], first["Right down"]))
    frames, _ = simulate(sim, recording, private, 10 ** 6)
    x_at = {f["i"]: f["PlayerX"] for f in frames}
    before = x_at.get(first["Left down"] - 1, 0)
    later = [x for i, x in x_at.items() if i >= first["Left down"]]
    check(later and min(later) < before,
          "rebound: the replay shows no move to the left from x %d at iteration %d:\n%s"
          % (before, first["Left down"], sorted(x_at.items())[-20:]))


def bad_name(xvfb, grabber, private, game):
    path = write_settings(private, "[sound]\nvolume = 40\n\n[keys]\nleft = Lft, A\nright = D\n")
    g = GameWindow(xvfb, game, private, "bad-name", grabber=grabber)
    try:
        g.watch(WAIT_S, until=lambda i, p: any(p.raw))
        warning = "vorlimba: ignoring line 5 of '%s': 'Lft' is not the name of a key" % path
        wait_until("bad-name: the warning", WAIT_S, lambda: g.alive() or warning in g.output())
        lines = [line for line in g.output().splitlines() if line]
        check(len(lines) == 1, "bad-name: the game said more than one line:\n%s" % g.output())
        # Right is D, as the next line says; left keeps its arrow.
        g.start_play()
        start = wait_for_cannon(g, "the cannon", lambda x: True)
        grabber.key("d", True)
        try:
            right = wait_for_cannon(g, "the cannon moved right with D", lambda x: x > start + 4)
        finally:
            grabber.key("d", False)
        grabber.key("Left", True)
        try:
            wait_for_cannon(g, "the cannon moved left with the arrow", lambda x: x < right - 4)
        finally:
            grabber.key("Left", False)
        g.close()
    finally:
        g.stop()


def on_screen(case, name):
    def run(*args):
        need_tools("Xvfb", "xdotool", "setxkbmap")
        on_private_server(name, case, grab=True)(*args)
    return run


def main(argv):
    cases = {"french-layout": (french_layout, 1),
             "rebound": (rebound, 2),
             "bad-name": (bad_name, 1)}
    return run_modes(__doc__, {name: (on_screen(case, name), arity)
                               for name, (case, arity) in cases.items()}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
