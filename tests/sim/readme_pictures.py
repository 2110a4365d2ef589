#!/usr/bin/env python3
"""The README's pictures (and the software-centre screenshot among them) are what the game
shows now: remakes them with scripts/readme-pictures into a scratch folder that does not yet
exist (the script makes it) and compares them pixel by pixel with the committed ones in docs/.

    readme_pictures.py VORLIMBA_SIM SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngfile import read_png  # noqa: E402

PICTURES = ("title", "stage1", "stage3-boss", "ending")


def pixels(path):
    """The picture's size and its RGB bytes."""
    picture = read_png(path)
    return (picture.width, picture.height), picture.raw


def main():
    sim, source = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="vorlimba-pictures-") as parent:
        scratch = os.path.join(parent, "new", "pictures")
        env = dict(os.environ, VORLIMBA_SIM=sim)
        made = subprocess.run([os.path.join(source, "scripts", "readme-pictures"), scratch],
                              cwd=source, env=env, capture_output=True, text=True, timeout=300)
        if made.returncode != 0:
            sys.exit(f"scripts/readme-pictures failed:\n{made.stdout}{made.stderr}")
        for name in PICTURES:
            committed = os.path.join(source, "docs", f"{name}.png")
            size, want = pixels(committed)
            fresh_size, got = pixels(os.path.join(scratch, f"{name}.png"))
            if (size, want) != (fresh_size, got):
                failures.append(f"docs/{name}.png is not what the game shows now")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit("remake them with scripts/readme-pictures, look at them, and say why in the commit")
    print("the README's pictures are what the game shows now")


if __name__ == "__main__":
    main()
