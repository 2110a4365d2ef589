#!/usr/bin/env bash
# Makes the software centre's screenshot: the simulator plays into the first stage with the keys
# of screenshot-stage1.keys, and one frame is scaled up three times, each pixel a 3 x 3 square.
#
#     packaging/make_screenshot.sh VORLIMBA_SIM [OUTPUT]
#
# OUTPUT defaults to docs/screenshot-stage1.png; its size is the metainfo's 540 x 540.
# Needs ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sim="${1:?usage: make_screenshot.sh VORLIMBA_SIM [OUTPUT]}"
output="${2:-$here/../docs/screenshot-stage1.png}"
frame=231
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$sim" --script "$here/screenshot-stage1.keys" --iterations $((frame + 1)) \
  --png "$scratch" --png-at "$frame"
# Without the date chunks the same picture gives the same file.
convert "$scratch/$(printf 'frame-%06d.png' "$frame")" -scale 300% \
  -define png:exclude-chunks=date,time "$output"
