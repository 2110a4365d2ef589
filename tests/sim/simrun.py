"""Shared helpers for the simulator's test scripts: running it, reading its traces, and
checks that note what failed and go on."""
import json
import subprocess

# What failed so far in this script: check() adds to it, and the script ends with exit status 1
# when it is not empty.
failures = []

# The keys of a trace line, in the order every line must hold them.
TRACE_KEYS = (
    ["i", "t"]
    + """InGame Stage StageRunning SecondTicks Energy GameOverOn EndingOn InvadersLeft
    PlayerX PlayerY Drift FireDelay PlayerHit PlayerShown MarchDirA MarchDirB MarchDelayA
    MarchDelayB ExplosionDelay FireCooldown ShotSlotLimit ShieldCursorX ShieldCursorY BossAlive
    BossX BossY BossDirX BossDirY BossLife BossFlash BossRoll BossAttacking BossExploding LaserOn
    LaserX LaserY LaserDY LaserFrame""".split()
    + ["PlayerShots", "ShotsA", "ShotsB", "InvadersA", "InvadersB", "Shields"]
    + ["sen", "moto", "draws", "texts", "rnd"]
)


def run(sim, args, stdin=None, timeout=600):
    """Runs the simulator; returns (exit status, stdout bytes, stderr text)."""
    p = subprocess.run([sim] + list(args), input=stdin, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def parse_trace(data):
    """The trace's lines as dicts, keeping the keys' order."""
    text = data.decode("utf-8") if isinstance(data, bytes) else data
    return [json.loads(line) for line in text.splitlines()]


def check(ok, what):
    """Notes `what` as failed, and says so, unless `ok`; the script goes on."""
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def check_error_line(err, where, limit=250):
    """One line of printable ASCII on standard error, shorter than `limit` whatever it names."""
    check(err.count("\n") == 1 and err.endswith("\n"), where + "not one line: %r" % err[:300])
    check(all(" " <= c <= "~" for c in err[:-1]), where + "unprintable bytes in %r" % err[:300])
    check(len(err) < limit, where + "an error line of %d characters" % len(err))
