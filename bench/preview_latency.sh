#!/usr/bin/env bash
# The preview in the desktop program under Xvfb, heard through a sound server of its own: for each
# file dropped on the Tempo tool, click to sound on "▶ Preview" (the first sound in a recording of
# the output after the click, each run from idle), as the median of RUNS, once with the pointer
# jumping onto the button and clicking at once, and once arriving 0.3 s before the click as a hand
# does (the audio output wakes as the pointer comes to the result); and, for the 3-hour WAV,
# the memory of the whole program (window, web and network processes, PSS) while its preview plays
# from the middle for 20 s, against before. A measurement, not a test.
# usage: bench/preview_latency.sh [RUNS] [SETS]
#   SETS: comma-separated of song (a 5 min WAV click track at 100 BPM), mp3, m4a (the same
#   encoded), hours (3 h WAV) (defaults: 10 runs; song,mp3,m4a). Programs from build/.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
program=$root/build/orlenna-calculator
drag_source=$root/build/tests/host/drag_source
runs=${1:-10}
sets=${2:-song,mp3,m4a}
shots=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-preview-bench.XXXXXX")
source "$root/tests/host/lib.sh"
source "$root/tests/host/sound_lib.sh"
source "$root/bench/host_files.sh"
trap 'stop_sound_server; cleanup; rm -rf "$shots"' EXIT

zone=(694 360)     # the middle of the drop zone, as tests/host/drop.sh has it
preview=(934 609)  # "▶ Preview" once a result shows
overview=(694 443) # the middle of the waveform overview

make_files "$sets"

start_sound_server
start_program
echo "load before: $(uptime)"
for set in ${sets//,/ }; do
  name=${files[$set]}
  seen=$(wc -l <"$work/host.err")
  open_drag_source "$work/$name"
  sleep 0.5
  drag_to "${zone[@]}"
  sleep 0.5
  close_drag_source
  wait_for 600 sh -c "tail -n +$((seen + 1)) '$work/host.err' | grep -q 'detect: $name →'" || fail "no result for $name"
  sleep ${SETTLE:-7}  # the result settles, and the program's audio is idle
  if [[ $set == hours ]]; then
    pids=("$host_pid" $(tree_pids "$host_pid"))
    before=$(pss_of "${pids[@]}")
    xdotool mousemove --window "$window" "${overview[@]}" click 1
    peak=0
    for _ in $(seq 40); do
      sleep 0.5
      now=$(pss_of "${pids[@]}")
      ((now > peak)) && peak=$now
    done
    xdotool mousemove --window "$window" "${preview[@]}" click 1
    printf '%-10s memory of the program (PSS): %d MB before the preview, at most %d MB during 20 s of it from the middle\n' \
      "$name" $((before / 1024)) $((peak / 1024))
    continue
  fi
  result=$(node "$root/bench/click_to_sound.mjs" "$window" "${preview[@]}" "$runs" "${PAUSE:-6}")
  printf '%-10s click to sound, from idle, pointer jumping onto the button and clicking at once: %s\n' "$name" "$result"
  result=$(node "$root/bench/click_to_sound.mjs" "$window" "${preview[@]}" "$runs" "${PAUSE:-6}" 300)
  printf '%-10s click to sound, from idle, pointer over the button 0.3 s before the click: %s\n' "$name" "$result"
done
echo "load after: $(uptime)"
stop_program
