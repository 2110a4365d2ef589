#!/bin/sh
# Rewrites the expected traces of the golden replays from the current simulator.
# Usage: tests/sim/update_golden.sh [path/to/vorlimba-sim]   (default: build/tools/vorlimba-sim)
# Read the differences (git diff tests/sim/golden) before committing them: a golden trace is
# only worth keeping once somebody has checked that it shows what the game should do.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-"$here/../../build/tools/vorlimba-sim"}
exec python3 "$here/golden.py" "$sim" "$here/golden" --update
