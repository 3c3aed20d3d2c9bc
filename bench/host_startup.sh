#!/usr/bin/env bash
# Start-up of the desktop program under Xvfb: wall time from launch to the page's load event, as the median
# of RUNS runs after one warm-up run (which also creates the profile, so the runs measured start warm), and
# the peak resident memory (VmHWM) of the program and of the web view's helper processes it starts.
# usage: bench/host_startup.sh [PROGRAM] [RUNS]        (PROGRAM defaults to build/orlenna-calculator)
set -euo pipefail
program=$(realpath "${1:-build/orlenna-calculator}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-bench.XXXXXX")
xvfb_pid="" host_pid=""
cleanup() {
  if [[ -n $host_pid ]]; then kill "$host_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [[ -s $work/display ]]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export ORLENNA_TRACE_LOAD=1 NO_AT_BRIDGE=1

peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

startups=() cpus=() host_peaks=() helper_peaks=()
for ((run = 0; run <= runs; run++)); do
  launched_us=$(($(date +%s%N) / 1000))
  "$program" 2>"$work/err" &
  host_pid=$!
  until grep -q "load finished" "$work/err"; do
    kill -0 "$host_pid" 2>/dev/null || { cat "$work/err" >&2; exit 1; }
    sleep 0.02
  done
  # CPU time spent by the program and its helpers until the load event: unlike the wall time, it
  # hardly depends on what else the machine is doing.
  cpu_cs=0
  for pid in "$host_pid" $(pgrep -P "$host_pid"); do
    cpu_cs=$((cpu_cs + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  loaded_us=$(sed -n 's/.*load finished at \([0-9]*\) us.*/\1/p' "$work/err" | head -1)
  sleep 2  # let the page settle, so the peaks include its first paint
  helpers=0
  for child in $(pgrep -P "$host_pid"); do helpers=$((helpers + $(peak_kib "$child"))); done
  host_peak=$(peak_kib "$host_pid")
  kill -TERM "$host_pid"
  wait "$host_pid" || true
  host_pid=""
  if ((run == 0)); then continue; fi  # the warm-up
  startups+=($((loaded_us - launched_us)))
  cpus+=("$cpu_cs")
  host_peaks+=("$host_peak")
  helper_peaks+=("$helpers")
  printf 'run %d: load event after %d ms (%d ms CPU); peak RSS %d MiB (program), %d MiB (web view helpers)\n' \
    "$run" $(((loaded_us - launched_us) / 1000)) $((cpu_cs * 10)) $((host_peak / 1024)) $((helpers / 1024))
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf 'median over %d warm runs: load event %.3f s after launch, %.2f s CPU; peak RSS %d MiB program, %d MiB helpers\n' \
  "$runs" "$(median "${startups[@]}" | awk '{print $1 / 1e6}')" \
  "$(median "${cpus[@]}" | awk '{print $1 / 100}')" \
  $(($(median "${host_peaks[@]}") / 1024)) $(($(median "${helper_peaks[@]}") / 1024))
