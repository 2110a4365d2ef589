#!/usr/bin/env bash
# Measures how long a key takes to reach the screen in the real game's window (Left or Right
# pressed at random moments of play, the window read until the cannon moves) and prints the
# figures against their targets.
#
#   bench/run_latency_bench.sh [BUILD_DIR] [options of bench/window/latency_bench.py]
#
# BUILD_DIR (default build) must hold the game (src/vorlimba) and be configured with
# -DVORLIMBA_BENCHMARKS=ON, which builds the probe (bench/latency/vorlimba_latency_probe).
# Takes about half a minute for the default 240 samples; every figure is a timing, so the
# machine should be otherwise idle.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

build="${1:-build}"
[[ $# -gt 0 ]] && shift
game="$build/src/vorlimba"
probe="$build/bench/latency/vorlimba_latency_probe"

for binary in "$game" "$probe"; do
  if [[ ! -x "$binary" ]]; then
    echo "run_latency_bench: no $binary; configure $build with -DVORLIMBA_BENCHMARKS=ON and" \
      "build it (cmake --build $build)" >&2
    exit 1
  fi
done
# Debian's interpreter, which has python3-xlib, whatever else is first on the PATH.
exec /usr/bin/python3 "$here/window/latency_bench.py" --game "$game" --probe "$probe" "$@"
