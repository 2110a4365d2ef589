#!/usr/bin/env python3
"""The window's sound, heard through SDL's disk audio driver (SDL_AUDIODRIVER=disk writes the
device's samples to SDL_DISKAUDIOFILE as they are played), on a private X server.

    sound_test.py shot VORLIMBA VORLIMBA_SIM    after Space the audio holds the shot's sound
    sound_test.py muted VORLIMBA                --mute, or volume 0: no device open, until M
    sound_test.py mute-key VORLIMBA             M mutes and closes the device; the settings keep it
    sound_test.py no-device VORLIMBA            no driver, or ALSA without a card: one line each
    sound_test.py pause VORLIMBA                a pause stops the device; play brings it back
    sound_test.py device-gone VORLIMBA          a device that cannot open again: one line, play on

The shot's sound is found sample for sample: the simulator's sound track of a shot fired
alone gives its first milliseconds, and the window, at full volume, plays those samples as
they are whenever the shot starts with nothing else sounding, so Space is pressed a few
times. Every wait is bounded.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from game_window import WAIT_S, GameWindow  # noqa: E402
from xsession import (Failure, Xvfb, check, need_tools, run_modes, settings_path,  # noqa: E402
                      wait_until)

RATE = 48000
PREFIX = RATE // 500  # the shot's first 2 ms


def shot_alone(sim, workdir):
    """The first samples of the shot's sound, from the simulator: a game started at once and
    Space pressed when the march's note has died away, so the shot sounds alone."""
    for press in range(40, 80):
        script = os.path.join(workdir, "shot.keys")
        with open(script, "w") as f:
            f.write("1 Return down\n2 Return up\n%d Space down\n%d Space up\n" % (press, press + 1))
        wav = os.path.join(workdir, "shot.wav")
        run = subprocess.run([sim, "--script", script, "--iterations", str(press + 10),
                              "--cues", "-", "--wav", wav, "--trace", os.path.join(workdir, "t")],
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0, "vorlimba-sim failed: %s" % run.stderr)
        cues = {e["i"]: e["cues"] for e in map(json.loads, run.stdout.splitlines())}
        shots = [i for i, names in cues.items() if "shot" in names]
        if not shots or cues[shots[0]] != ["shot"]:
            continue
        s = shots[0]
        # Nothing else sounds then: the march's last note (140 ms) and the stage's jingle
        # (470 ms) are over, and nothing starts while the shot's start plays.
        if any(s - 4 <= i <= s + 1 and i != s for i in cues) or \
                any(s - 12 <= i < s and "stage" in cues[i] for i in cues):
            continue
        with open(os.path.join(workdir, "t")) as f:
            t = {d["i"]: d["t"] for d in map(json.loads, f)}
        with open(wav, "rb") as f:
            data = f.read()[44:]
        # A game pass shows its frame as soon as its steps are done: at the pump before it.
        start = t[s - 1] * RATE // 1000
        prefix = data[2 * start:2 * (start + PREFIX)]
        check(len(prefix) == 2 * PREFIX and prefix.count(0) < len(prefix) // 2,
              "the simulator's shot does not start where its frame was shown")
        return prefix
    raise AssertionError("no press of Space fires a shot alone")


def audio_session(xvfb, game, private, name, args=(), volume=100, driver="disk", env=None):
    os.makedirs(os.path.dirname(settings_path(private)), exist_ok=True)
    with open(settings_path(private), "w") as f:
        f.write("[sound]\nvolume = %d\n" % volume)
    audio = os.path.join(private, name + ".raw")
    session = GameWindow(xvfb, game, private, name, args,
                         dict({"SDL_AUDIODRIVER": driver, "SDL_DISKAUDIOFILE": audio},
                              **(env or {})))
    return session, audio


def sound_threads(session):
    """The game's threads that play a sound device (SDL names each after its device)."""
    names = []
    task = "/proc/%d/task" % session.proc.pid
    for tid in os.listdir(task):
        try:
            with open(os.path.join(task, tid, "comm")) as f:
                names.append(f.read().strip())
        except FileNotFoundError:
            pass  # a thread that has just ended
    return [n for n in names if n.startswith("SDLAudio")]


def device_stopped(session, audio, what):
    """Waits until the device has closed: no thread plays it, and its file has stopped
    growing (the disk driver writes a buffer every 21 ms, so half a second without a byte
    more is a stop), and then checks that it stays so for a second."""
    sizes = [len(audio_bytes(audio))]

    def stopped():
        time.sleep(0.5)
        sizes.append(len(audio_bytes(audio)))
        return sizes[-1] == sizes[-2] and not sound_threads(session)
    wait_until(what, WAIT_S, stopped, interval=0)
    time.sleep(1.0)
    check(len(audio_bytes(audio)) == sizes[-1] and not sound_threads(session),
          "%s: the device plays on (threads %s)" % (what, sound_threads(session)))
    return sizes[-1]


def fire(session, times):
    for _ in range(times):
        session.key("keydown", "space")
        time.sleep(0.08)
        session.key("keyup", "space")
        time.sleep(0.35)


def audio_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def with_session(run):
    need_tools("Xvfb", "xdotool", "import")
    with tempfile.TemporaryDirectory(prefix="vorlimba-sound-") as private:
        xvfb = Xvfb(os.path.join(os.getcwd(), "xvfb-sound.log"))
        try:
            run(xvfb, private)
        finally:
            xvfb.stop()


def shot(game, sim):
    def run(xvfb, private):
        prefix = shot_alone(sim, private)
        session, audio = audio_session(xvfb, game, private, "shot")
        try:
            session.start_play()
            # The device writes what it plays as it plays it: about 11 ms behind.
            def heard():
                fire(session, 1)
                return prefix in audio_bytes(audio)
            try:
                wait_until("the shot's sound", WAIT_S, heard, interval=0)
            except Failure:
                raise Failure("the audio after Space never holds the shot's first %d samples "
                              "(%d bytes of audio)" % (PREFIX, len(audio_bytes(audio))))
            status, _ = session.close_and_wait()
            check(status == 0, "the game ended with %s" % status)
        finally:
            session.stop()
        print("sound: the shot sounds, sample for sample, after Space")
    with_session(run)


def muted(game):
    # Muted from the start, or at volume 0: the device closes before the game starts, and no
    # sound opens it; M (unmuting) lets the next sound open it again.
    for name, args, volume in [("muted", ["--mute"], 100), ("volume-0", [], 0)]:
        def run(xvfb, private):
            session, audio = audio_session(xvfb, game, private, name, args, volume=volume)
            try:
                session.start_play()
                fire(session, 4)
                size = device_stopped(session, audio, "%s: no device" % name)
                check(audio_bytes(audio).count(0) == size, "%s: a sound was heard" % name)
                if volume == 0:
                    return
                session.key("key", "m")
                wait_until("%s: a sound after M" % name, WAIT_S,
                           lambda: fire(session, 1) or (sound_threads(session) and
                                                        audio_bytes(audio)[size:].strip(b"\0")))
                check(session.proc.poll() is None, "the game ended")
            finally:
                session.stop()
        with_session(run)
    print("sound: muted or at volume 0 the device stays closed, and M opens it again")


def mute_key(game):
    def run(xvfb, private):
        session, audio = audio_session(xvfb, game, private, "mute-key")
        try:
            session.start_play()
            fire(session, 1)
            wait_until("the device playing", WAIT_S, lambda: sound_threads(session))
            session.key("key", "m")
            wait_until("the settings file saying muted", WAIT_S,
                       lambda: "muted = true" in open(settings_path(private)).read())
            # What played fades out, and then the device closes, shots or not.
            fire(session, 2)
            device_stopped(session, audio, "the device closing after M")
            with open(settings_path(private)) as f:
                text = f.read()
            check("volume = 100" in text and "[window]" in text,
                  "the settings lost what they held:\n%s" % text)
            # M is no key of the game's: it started nothing, and the game goes on.
            check(session.proc.poll() is None, "the game ended")
        finally:
            session.stop()
        print("sound: M mutes and closes the device, and the settings keep it")
    with_session(run)


def no_device(game):
    # No such driver; and ALSA with no card to play on, which has much to say of its own.
    for name, driver, env in [("no-driver", "no-such-driver", {}),
                              ("no-card", "alsa", {"ALSA_CARD": "NoSuchCard"})]:
        def run(xvfb, private):
            session, _ = audio_session(xvfb, game, private, name, driver=driver, env=env)
            try:
                session.start_play()
                lines = session.output().splitlines()
                check(len(lines) == 1 and lines[0].startswith("vorlimba: no sound: "),
                      "%s: the game said:\n%s" % (name, session.output()))
            finally:
                session.stop()
        with_session(run)
    print("sound: without a device, one line, and the game plays")


def pause(game):
    def run(xvfb, private):
        session, audio = audio_session(xvfb, game, private, "pause")
        try:
            session.start_play()
            fire(session, 2)
            session.key("key", "p")
            # The sound fades and the device closes: nothing more is played, not even silence.
            size = device_stopped(session, audio, "the device stopping in the pause")
            session.key("key", "p")
            fire(session, 2)
            wait_until("the device playing again", WAIT_S,
                       lambda: len(audio_bytes(audio)) != size)
            check(session.proc.poll() is None, "the game ended")
        finally:
            session.stop()
        print("sound: a pause stops the device, and play brings it back")
    with_session(run)


def device_gone(game):
    # The disk driver's file lies in a folder of its own; with the device closed by a pause,
    # the folder goes, so the device cannot open again when play brings a sound.
    def run(xvfb, private):
        folder = os.path.join(private, "device")
        os.makedirs(folder)
        audio = os.path.join(folder, "gone.raw")
        os.makedirs(os.path.dirname(settings_path(private)), exist_ok=True)
        with open(settings_path(private), "w") as f:
            f.write("[sound]\nvolume = 100\n")
        session = GameWindow(xvfb, game, private, "device-gone", (),
                             {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        try:
            session.start_play()
            fire(session, 1)
            session.key("key", "p")
            device_stopped(session, audio, "the device stopping in the pause")
            os.remove(audio)
            os.rmdir(folder)
            session.key("key", "p")
            said = lambda: [line for line in session.output().splitlines()  # noqa: E731
                            if line.startswith("vorlimba: ")]
            wait_until("the line about the device", WAIT_S, lambda: fire(session, 1) or said())
            fire(session, 3)
            check(len(said()) == 1 and "sound device" in said()[0],
                  "the game said:\n%s" % session.output())
            check(not sound_threads(session) and not os.path.exists(folder),
                  "a device plays after all")
            check(session.proc.poll() is None, "the game ended")
        finally:
            session.stop()
        print("sound: a device that cannot open again is one line, and the game plays on")
    with_session(run)


if __name__ == "__main__":
    sys.exit(run_modes(__doc__, {
        "shot": (shot, 2),
        "muted": (muted, 1),
        "mute-key": (mute_key, 1),
        "no-device": (no_device, 1),
        "pause": (pause, 1),
        "device-gone": (device_gone, 1),
    }, sys.argv))
