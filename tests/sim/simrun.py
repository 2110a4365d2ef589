"""Shared helpers for the simulator's test scripts: running it and reading its traces."""
import json
import subprocess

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
