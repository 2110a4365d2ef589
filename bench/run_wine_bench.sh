#!/usr/bin/env bash
# Measures the Windows game under Wine (processor time on the title, in play and paused, of the
# game and of its wineserver; frame pacing in play) and prints the figures against their
# targets. Builds the Windows programs first when build-windows/ has none.
#
#   bench/run_wine_bench.sh [options of bench/windows/wine_bench.py]
#
# Takes about two minutes (a fresh Wine prefix, then 20 s of each; --seconds 60 for steadier
# figures); the machine should be otherwise idle, as every figure is a timing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[[ -f build-windows/src/vorlimba.exe ]] || scripts/windows
exec python3 bench/windows/wine_bench.py --game build-windows/src/vorlimba.exe "$@"
