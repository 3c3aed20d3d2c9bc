#!/usr/bin/env bash
# Files dragged from another program onto the drop zone of the desktop program under Xvfb: wall time
# from letting go of the file to the result on the page (the page's console line that reports it,
# which the program echoes), as the median of RUNS runs, each in a freshly started program; beside
# it, orlenna-bpm on the same file in the same run, and the most memory the whole program (window,
# web and network processes) held during the runs. A measurement, not a test.
# usage: bench/host_drop.sh [RUNS] [SETS]
#   SETS: comma-separated of short (30 s WAV), song (300 s WAV), mp3, m4a (5 min each), hours (3 h WAV)
#   (defaults: 3 runs; short,song,mp3,m4a). Programs from build/.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
program=$root/build/orlenna-calculator
drag_source=$root/build/tests/host/drag_source
cli=$root/build/orlenna-bpm
runs=${1:-3}
sets=${2:-short,song,mp3,m4a}
shots=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-drop-bench.XXXXXX")
source "$root/tests/host/lib.sh"
trap 'cleanup; rm -rf "$shots"' EXIT

zone=(694 360)  # the middle of the drop zone, as tests/host/drop.sh has it

# A click track: a 20 ms blip every 0.6 s (100 BPM), 44.1 kHz stereo.
click_track() {  # FILE SECONDS
  sox -n -r 44100 -c 2 -b 16 "$1" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.58 repeat $(($2 * 10 / 6 - 1))
}
declare -A files=([short]=short.wav [song]=song.wav [mp3]=song.mp3 [m4a]=song.m4a [hours]=hours.wav)
for set in ${sets//,/ }; do
  case $set in
    short) click_track "$work/short.wav" 30 ;;
    song) click_track "$work/song.wav" 300 ;;
    mp3) [[ -f $work/song.wav ]] || click_track "$work/song.wav" 300; sox "$work/song.wav" -C 192 "$work/song.mp3" ;;
    m4a) [[ -f $work/song.wav ]] || click_track "$work/song.wav" 300
      gst-launch-1.0 -q filesrc location="$work/song.wav" ! wavparse ! audioconvert ! avenc_aac ! mp4mux ! \
        filesink location="$work/song.m4a" ;;
    hours) click_track "$work/hours.wav" 10800 ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
  esac
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Memory of a process and everything it started, in kB: proportional set sizes, so that the
# libraries the processes share are counted once.
tree_rss() {
  local pid=$1 total child
  total=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  total=${total:-0}
  for child in $(pgrep -P "$pid"); do total=$((total + $(tree_rss "$child"))); done
  echo "$total"
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "load before: $(uptime)"
for set in ${sets//,/ }; do
  name=${files[$set]}
  file=$work/$name
  cli_line=$(/usr/bin/time -f 'cli-time %e s %M kB' "$cli" "$file" 2>&1 | tr '\n' ' ')
  times=() peak=0
  for ((run = 1; run <= runs; run++)); do
    start_program
    open_drag_source "$file"
    sleep 2  # let the page settle before the drag
    seen=$(wc -l <"$work/host.err")
    drag_to "${zone[@]}"
    dropped=$(now_ms)
    until tail -n +$((seen + 1)) "$work/host.err" | grep -q "detect: $name →"; do
      rss=$(tree_rss "$host_pid")
      ((rss > peak)) && peak=$rss
      (($(now_ms) - dropped < 600000)) || fail "no result for $name within 600 s"
      if tail -n +$((seen + 1)) "$work/host.err" | grep -q "detect: Could not"; then fail "$name: $(grep -o 'detect: Could.*' "$work/host.err")"; fi
      sleep 0.05
    done
    done_ms=$(now_ms)
    result=$(tail -n +$((seen + 1)) "$work/host.err" | grep -o "detect: $name → .*")
    # Where the time went, from the program's trace (wall clock, µs): the drop as the program saw
    # it, the page's listing answered, the analysis asked for and answered.
    steps=$(tail -n +$((seen + 1)) "$work/host.err" | awk '
      / at [0-9]+ us$/ { sub(/^orlenna-calculator: /, ""); t = $(NF - 1); sub(/ at [0-9]+ us$/, "");
        if ($0 == "drop") t0 = t; else if (t0) printf "%s +%d ms, ", $0, (t - t0) / 1000 }')
    echo "  run $run: ${steps}result on the page $((done_ms - dropped)) ms after the pointer let go" >&2
    close_drag_source
    stop_program
    times+=($((done_ms - dropped)))
  done
  printf '%-10s drop to result: median %.2f s of %d (%s ms) | peak memory (PSS) of the program %d MB | %s| %s\n' \
    "$name" "$(median "${times[@]}" | awk '{print $1 / 1000}')" "$runs" "${times[*]}" $((peak / 1024)) "$cli_line" "$result"
done
echo "load after: $(uptime)"
