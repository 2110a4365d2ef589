#!/usr/bin/env python3
"""What scripts/setup installs for each purpose, run against stand-ins for dpkg-query, apt-get
and npm that record what they are asked (nothing is installed).

    setup_test.py lists SETUP
        playing needs none of the packages that only the page, the Windows build, a release
        or the tests need; `setup play` on a machine without any package asks apt-get for
        the build tools and the play list alone, without Debian's recommendations, and runs
        no npm; with every package present it asks apt-get for nothing
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xsession import check, run_modes  # noqa: E402
from xsession import run_command as run  # noqa: E402

# The packages that only the other purposes may bring, whatever their lists say.
NOT_FOR_PLAYING = ("emscripten", "chromium", "firefox-esr", "wine64", "nodejs", "npm",
                   "g++-mingw-w64-x86-64-posix", "webkit2gtk-driver", "lintian", "clang")

STUB = """#!/bin/sh
echo "$(basename "$0") $*" >> "%(log)s"
%(body)s
"""


def purpose_list(setup, purpose):
    result = run([setup, "--list", purpose])
    check(result.returncode == 0 and result.stdout.strip(),
          "setup --list %s failed (status %d):\n%s" % (purpose, result.returncode,
                                                       result.stderr))
    return result.stdout.split()


def with_stubs(setup, purpose, installed):
    """The commands scripts/setup PURPOSE ran, when dpkg knows every package as installed or
    none."""
    with tempfile.TemporaryDirectory(prefix="vorlimba-setup-") as stubs:
        log = os.path.join(stubs, "log")
        open(log, "w").close()
        bodies = {"dpkg-query": installed and "printf 'ii '" or "exit 1",
                  "apt-get": "exit 0", "npm": "exit 0", "sudo": 'exec "$@"', "id": "echo 0"}
        for name, body in bodies.items():
            path = os.path.join(stubs, name)
            with open(path, "w") as f:
                f.write(STUB % {"log": log, "body": body})
            os.chmod(path, 0o755)
        env = dict(os.environ, PATH=stubs + os.pathsep + os.environ["PATH"])
        result = run([setup, purpose], env=env, stdin=subprocess.DEVNULL)
        check(result.returncode == 0, "setup %s failed with the stand-ins (status %d):\n%s%s"
              % (purpose, result.returncode, result.stdout, result.stderr))
        with open(log) as f:
            return [line.split() for line in f if not line.startswith(("id ", "dpkg-query "))]


def lists(setup):
    play = set(purpose_list(setup, "build")) | set(purpose_list(setup, "play"))
    for other in ("web", "windows", "release", "test"):
        shared = play & set(purpose_list(setup, other))
        check(not shared, "the play list holds %s, which %s lists too" % (sorted(shared), other))
    heavy = play & set(NOT_FOR_PLAYING)
    check(not heavy, "the play list holds %s" % sorted(heavy))

    calls = with_stubs(setup, "play", installed=False)
    check(not [c for c in calls if c[0] == "npm"], "setup play runs npm: %s" % calls)
    installs = [c for c in calls if c[0] == "apt-get" and "install" in c]
    check(len(installs) == 1, "setup play ran apt-get install %d times: %s"
          % (len(installs), calls))
    asked = set(a for a in installs[0][installs[0].index("install") + 1:]
                if not a.startswith("-"))
    check(asked == play, "setup play asks apt-get for %s, not %s" % (sorted(asked),
                                                                     sorted(play)))
    check("--no-install-recommends" in installs[0],
          "setup play takes Debian's recommendations too: %s" % " ".join(installs[0]))

    calls = with_stubs(setup, "play", installed=True)
    check(not calls, "with every package present, setup play still runs %s" % calls)
    result = run([setup, "no-such-purpose"])
    check(result.returncode == 2 and "no-such-purpose" in result.stderr,
          "an unknown purpose is not refused (status %d)" % result.returncode)
    print("play installs %s (%d packages) and nothing the page, the Windows build, a release "
          "or the tests need" % (" ".join(sorted(play)), len(play)))


def main(argv):
    return run_modes(__doc__, {"lists": (lists, 1)}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
