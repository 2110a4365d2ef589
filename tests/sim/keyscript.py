"""Reading key scripts with a milestone header, such as tests/fixtures/whole-game.keys, whose
comment lines `# iteration N: what` say where each scene of the replay begins."""

import re

MILESTONE = re.compile(r"#\s*iteration\s+(\d+):\s*(.+?)\s*(\(.*\))?$")


def read(path):
    """The script's event lines and its milestones, {what: iteration}."""
    events, milestones = [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            m = MILESTONE.match(line)
            if m:
                milestones[m.group(2)] = int(m.group(1))
            elif line and not line.startswith("#"):
                events.append(line)
    return events, milestones


def before(events, iteration):
    """The events that come before `iteration`: the play that leads up to it."""
    return [e for e in events if int(e.split()[0]) < iteration]
