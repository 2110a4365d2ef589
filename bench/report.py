"""The benchmarks' reports: the machine they ran on, their figures as aligned text tables
(the same shape in every report, ready for the README), and the figures kept as JSON."""

import json
import os
import platform


def machine():
    """The processor's model, how many logical processors it has, and the system."""
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d logical processors, %s %s" % (model, os.cpu_count(), platform.system(),
                                                 platform.release())


def verdict(ok):
    """A figure against its target."""
    return "met" if ok else "MISSED"


def table(rows, indent=""):
    """`rows` (the first one the headings, every one as many cells, each a string) as lines
    of columns two spaces apart, a line of dashes under the headings, no space at line ends."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    lines = [indent + "  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip()
             for row in rows]
    lines.insert(1, indent + "  ".join("-" * w for w in widths))
    return "\n".join(lines)


def save_figures(path, figures):
    """Writes `figures` as JSON to `path` (--json), when one is given."""
    if path:
        with open(path, "w") as f:
            json.dump(figures, f, indent=2)
