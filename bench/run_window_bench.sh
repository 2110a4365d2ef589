#!/usr/bin/env bash
# Measures the real game in its window (frame pacing, processor time, start-up, memory) at
# factor 1, in a window at factor 5 and full screen, and the cost of one frame's work, and
# prints the figures against their targets. The key-to-screen latency has its own runner,
# bench/run_latency_bench.sh.
#
#   bench/run_window_bench.sh [BUILD_DIR] [options of bench/window/window_bench.py]
#
# BUILD_DIR (default build) must hold the game (src/vorlimba); for the frame benchmark it must
# be configured with -DVORLIMBA_BENCHMARKS=ON (bench/frame/vorlimba_frame_bench, and
# bench/latency/vorlimba_wake_reference, a loop that only wakes as often as the game's, whose
# processor time is measured alongside the game's as the floor under it). Takes about seven
# minutes (a minute each of the title and of play per case; --cases 1 for the plain window
# alone, --seconds 10 for a quick look); the machine should be otherwise idle, as every figure
# is a timing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

build="${1:-build}"
[[ $# -gt 0 ]] && shift
game="$build/src/vorlimba"
frame_bench="$build/bench/frame/vorlimba_frame_bench"
wake_reference="$build/bench/latency/vorlimba_wake_reference"

if [[ ! -x "$game" ]]; then
  echo "run_window_bench: no game at $game; build it first (cmake --build $build)" >&2
  exit 1
fi
args=(--game "$game")
if [[ -x "$frame_bench" ]]; then
  args+=(--frame-bench "$frame_bench")
else
  echo "run_window_bench: no $frame_bench (configure with -DVORLIMBA_BENCHMARKS=ON);" \
    "measuring the window only" >&2
fi
if [[ -x "$wake_reference" ]]; then
  args+=(--wake-reference "$wake_reference")
fi
# Debian's interpreter, which has python3-xlib, whatever else is first on the PATH.
exec /usr/bin/python3 "$here/window/window_bench.py" "${args[@]}" "$@"
