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
# The program's processes (window, web and network processes): fixed once the page has loaded.
tree_pids() { local pid; for pid in $(pgrep -P "$1"); do echo "$pid"; tree_pids "$pid"; done; }
# Memory of those processes together, in kB: proportional set sizes, so that the libraries they
# share are counted once. One awk for all, because the sampling must not compete for the cores
# with what it measures.
pss_of() { awk '/^Pss:/ {total += $2} END {print total + 0}' $(printf '/proc/%s/smaps_rollup ' "$@") 2>/dev/null; }
# CPU ticks of each of the program's processes and of Xvfb, as "pid name ticks" lines.
ticks_of() { for pid in "$@"; do awk '{print $1, $2, $14 + $15}' "/proc/$pid/stat" 2>/dev/null; done | sort; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One drop first, unmeasured: it fills the caches the program has on every start after its first
# (the shaders Mesa compiles for software rendering under Xvfb, GStreamer's plugin registry), so
# the runs measure what a user sees from the second start on. Without it the first run's page
# compiles shaders for about a second of CPU while the analysis runs.
click_track "$work/warm-up.wav" 10
start_program
open_drag_source "$work/warm-up.wav"
sleep 2
seen=$(wc -l <"$work/host.err")
drag_to "${zone[@]}"
wait_for 120 sh -c "tail -n +$((seen + 1)) '$work/host.err' | grep -q 'detect: warm-up.wav →'" || fail "no result for the warm-up drop"
sleep 2  # the preview is made ready after the result
close_drag_source
stop_program

echo "load before: $(uptime)"
for set in ${sets//,/ }; do
  name=${files[$set]}
  file=$work/$name
  # The command line's answer to the digit, to set beside the page's.
  cli_line=$(/usr/bin/time -f 'cli-time %e s (%U user %S sys) %M kB' "$cli" --json "$file" 2>&1 |
    sed -E 's/^\{.*"bpm":([^,]*),.*"downbeat":([^,]*),"confidence":([^,]*),.*$/orlenna-bpm: \1 BPM · confidence \3 · downbeat \2/' | tr '\n' ' ')
  times=() peak=0
  for ((run = 1; run <= runs; run++)); do
    start_program
    open_drag_source "$file"
    sleep 2  # let the page settle before the drag
    seen=$(wc -l <"$work/host.err")
    pids=("$host_pid" $(tree_pids "$host_pid"))
    drag_to "${zone[@]}"
    dropped=$(now_ms)
    before_ticks=$(ticks_of "${pids[@]}" "$xvfb_pid")
    # Polled every 20 ms with one grep; memory every half second.
    polls=0
    until tail -n +$((seen + 1)) "$work/host.err" | grep -q -e "detect: $name →" -e "detect: Could not"; do
      if ((polls++ % 25 == 0)); then
        rss=$(pss_of "${pids[@]}")
        ((rss > peak)) && peak=$rss
      fi
      (($(now_ms) - dropped < 600000)) || fail "no result for $name within 600 s"
      sleep 0.02
    done
    done_ms=$(now_ms)
    if tail -n +$((seen + 1)) "$work/host.err" | grep -q "detect: Could not"; then fail "$name: $(grep -o 'detect: Could.*' "$work/host.err")"; fi
    rss=$(pss_of "${pids[@]}")
    ((rss > peak)) && peak=$rss
    after_ticks=$(ticks_of "${pids[@]}" "$xvfb_pid")
    cpu=$(join <(echo "$before_ticks") <(echo "$after_ticks") | awk '{printf "%s %d ms, ", $2, ($5 - $3) * 10}')
    result=$(tail -n +$((seen + 1)) "$work/host.err" | grep -o "detect: $name → .*")
    # Where the time went, from the program's trace (wall clock, µs): the drop as the program saw
    # it, the page's listing answered, the analysis asked for and answered.
    steps=$(tail -n +$((seen + 1)) "$work/host.err" | awk '
      / at [0-9]+ us$/ { sub(/^orlenna-calculator: /, ""); t = $(NF - 1); sub(/ at [0-9]+ us$/, "");
        if ($0 == "drop") t0 = t; else if (t0) printf "%s +%d ms, ", $0, (t - t0) / 1000 }')
    echo "  run $run: ${steps}result on the page $((done_ms - dropped)) ms after the pointer let go; CPU meanwhile: ${cpu%, }" >&2
    close_drag_source
    stop_program
    times+=($((done_ms - dropped)))
  done
  printf '%-10s drop to result: median %.2f s of %d (%s ms) | peak memory (PSS) of the program %d MB | %s| %s\n' \
    "$name" "$(median "${times[@]}" | awk '{print $1 / 1000}')" "$runs" "${times[*]}" $((peak / 1024)) "$cli_line" "$result"
done
echo "load after: $(uptime)"
