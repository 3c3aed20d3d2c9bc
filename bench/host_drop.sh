#!/usr/bin/env bash
# A 300 s 44.1 kHz stereo click track dragged from another program onto the drop zone of the desktop
# program under Xvfb: wall time from letting go of the file to the result on screen (the "Use this BPM"
# button painted), as the median of RUNS runs, each in a freshly started program. The result is seen by
# polling screenshots, so each figure is late by up to one screenshot (printed as well).
# usage: bench/host_drop.sh [PROGRAM] [DRAG_SOURCE] [RUNS]
#        (defaults: build/orlenna-calculator, build/tests/host/drag_source, 3)
set -euo pipefail
program=$(realpath "${1:-build/orlenna-calculator}")
drag_source=$(realpath "${2:-build/tests/host/drag_source}")
runs=${3:-3}
shots=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-drop-bench.XXXXXX")
source "$(dirname "$0")/../tests/host/lib.sh"
trap 'cleanup; rm -rf "$shots"' EXIT

# Where tests/host/drop.sh finds them.
zone=(716 345)
use_button=(1091 499)
use_colour=(120 102 153)

sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.58 repeat 499
now_ms() { echo $(($(date +%s%N) / 1000000)); }

drops=() polls=()
for ((run = 1; run <= runs; run++)); do
  start_program
  open_drag_source "$work/long.wav"
  sleep 2  # let the page settle before the drag
  drag_to "${zone[@]}"
  dropped=$(now_ms)
  last_poll=0
  shown() {
    local before
    before=$(now_ms)
    shoot poll && near "${use_colour[@]}" "$(pixel poll "${use_button[@]}")" 10 || { last_poll=$(($(now_ms) - before)); return 1; }
  }
  wait_for 300 shown || fail "no result within 300 s"
  done_ms=$(now_ms)
  close_drag_source
  stop_program
  drops+=($((done_ms - dropped)))
  polls+=("$last_poll")
  printf 'run %d: drop to result %d ms (screenshot poll %d ms)\n' "$run" $((done_ms - dropped)) "$last_poll"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf 'median over %d runs: drop to result %.2f s for a 300 s 44.1 kHz stereo WAV (%.1f MB)\n' "$runs" \
  "$(median "${drops[@]}" | awk '{print $1 / 1000}')" "$(stat -c %s "$work/long.wav" | awk '{print $1 / 1e6}')"
