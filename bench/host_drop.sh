#!/usr/bin/env bash
# Files dragged from another program onto the drop zone of the desktop program under Xvfb: wall time
# from letting go of the file to the result on the page (the page's console line that reports it,
# which the program echoes), as the median of RUNS runs, each in a freshly started program; beside
# it, orlenna-bpm on the same file right before each drop, so that both meet the same load, the
# ratio of the two medians, and the most memory the whole program (window, web and network
# processes) held during the runs. A measurement, not a test.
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
source "$root/bench/host_files.sh"
trap 'cleanup; rm -rf "$shots"' EXIT

zone=(694 360)  # the middle of the drop zone, as tests/host/drop.sh has it

make_files "$sets"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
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
  times=() cli_times=() peak=0
  for ((run = 1; run <= runs; run++)); do
    # The command line on the same file right before each drop, so that both meet the same load;
    # its answer to the digit, to set beside the page's.
    cli_line=$(/usr/bin/time -f 'cli-time %e s (%U user %S sys) %M kB' "$cli" --json "$file" 2>&1 |
      sed -E 's/^\{.*"bpm":([^,]*),.*"downbeat":([^,]*),"confidence":([^,]*),.*$/orlenna-bpm: \1 BPM · confidence \3 · downbeat \2/' | tr '\n' ' ')
    cli_times+=($(grep -o 'cli-time [0-9.]*' <<<"$cli_line" | awk '{print $2 * 1000}'))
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
  page_s=$(median "${times[@]}" | awk '{print $1 / 1000}')
  cli_s=$(median "${cli_times[@]}" | awk '{print $1 / 1000}')
  printf '%-10s drop to result: median %.2f s of %d (%s ms) | orlenna-bpm: median %.2f s (%s ms) | %.2f× | peak memory (PSS) of the program %d MB | last %s| %s\n' \
    "$name" "$page_s" "$runs" "${times[*]}" "$cli_s" "${cli_times[*]}" "$(awk -v a="$page_s" -v b="$cli_s" 'BEGIN {print a / b}')" \
    $((peak / 1024)) "$cli_line" "$result"
done
echo "load after: $(uptime)"
