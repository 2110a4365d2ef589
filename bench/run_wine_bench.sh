#!/usr/bin/env bash
# Measures the Windows game under Wine (processor time on the title, in play and paused, of the
# game and of its wineserver; frame pacing in play; and, where the key-to-screen probe is
# built, how long a key takes to reach the screen) and prints the figures against their
# targets. Builds the Windows programs first when build-windows/ has none.
#
#   bench/run_wine_bench.sh [BUILD_DIR] [options of bench/windows/wine_bench.py]
#
# BUILD_DIR (default build), configured with -DVORLIMBA_BENCHMARKS=ON, holds the Linux probe
# (bench/latency/vorlimba_latency_probe), which reads the Wine window as it reads the Linux
# one. Takes about three minutes (Wine prefixes of their own, 20 s of each case, 240 key
# presses); the machine should be otherwise idle, as every figure is a timing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
[[ $# -gt 0 ]] && shift
[[ -f build-windows/src/vorlimba.exe ]] || scripts/windows
game="$PWD/build-windows/src/vorlimba.exe"
# Debian's interpreter, which has python3-xlib, whatever else is first on the PATH.
/usr/bin/python3 bench/windows/wine_bench.py --game "$game" "$@"

probe="$build/bench/latency/vorlimba_latency_probe"
if [[ ! -x "$probe" ]]; then
  echo "run_wine_bench: no $probe, so no key-to-screen figures (configure $build with" \
    "-DVORLIMBA_BENCHMARKS=ON)" >&2
  exit 0
fi
# The latency benchmark starts "the game" as a program: here, a launcher of the Windows game in
# a prefix of its own.
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -w
printf '#!/bin/sh\nexec wine %q "$@"\n' "$game" >"$work/vorlimba"
chmod +x "$work/vorlimba"
echo
/usr/bin/python3 bench/window/latency_bench.py --game "$work/vorlimba" --probe "$probe"
