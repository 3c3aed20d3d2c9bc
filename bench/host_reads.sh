#!/usr/bin/env bash
# Memory of the desktop program while a page reads a lent file: a file of SIZE_MB is dragged onto the
# read probe page (tests/host/read_probe) under Xvfb, which first asks for a dozen Range headers (each
# answer and its time is printed), then reads the whole file with READERS readers at once, keeping
# none of the bytes. Printed: the most memory the program's processes held together (proportional set
# sizes, so shared libraries count once), the most each kind of process held, and how long the reads
# took. A measurement, not a test.
# usage: bench/host_reads.sh [SIZE_MB] [READERS] [PROBE_PROGRAM] [CAP_MB]
#   (defaults: 2048 MB, 8 readers, build/tests/host/orlenna-read-probe, no cap). With CAP_MB, the
#   measurement stops once the program holds more than that, so that a program that holds whole files
#   can be measured without exhausting a shared machine.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
size_mb=${1:-2048}
readers=${2:-8}
program=$(realpath "${3:-$root/build/tests/host/orlenna-read-probe}")
cap_mb=${4:-0}
drag_source=$root/build/tests/host/drag_source
shots=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-read-bench.XXXXXX")
source "$root/tests/host/lib.sh"
trap 'cleanup; rm -rf "$shots"' EXIT

file=$work/x$readers-lent.bin
head -c "${size_mb}M" /dev/urandom >"$file"

tree_pids() { local pid; for pid in $(pgrep -P "$1"); do echo "$pid"; tree_pids "$pid"; done; }
# "name kB" for each process: its proportional set size.
pss_each() {
  local pid
  for pid in "$@"; do
    awk -v name="$(cat "/proc/$pid/comm" 2>/dev/null)" '/^Pss:/ { print name, $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true
  done
}

echo "load before: $(uptime)"
start_program
open_drag_source "$file"
sleep 2
pids=("$host_pid" $(tree_pids "$host_pid"))
baseline=$(pss_each "${pids[@]}" | awk '{ s += $2 } END { print int(s / 1024) }')
drag_to 600 400
declare -A peak_of=()
peak=0
started=""
until grep -q -e 'probe: reads done' -e 'probe: failed' "$work/host.err"; do
  kill -0 "$host_pid" 2>/dev/null || fail "the program ended during the reads"
  [[ -z $started ]] && grep -q 'probe: reads started' "$work/host.err" && started=$(date +%s%N)
  pids=("$host_pid" $(tree_pids "$host_pid"))
  sample=$(pss_each "${pids[@]}")
  total=$(awk '{ s += $2 } END { print s + 0 }' <<<"$sample")
  ((total > peak)) && peak=$total
  while read -r name kb; do
    [[ -n $name ]] || continue
    ((kb > ${peak_of[$name]:-0})) && peak_of[$name]=$kb
  done <<<"$(awk '{ s[$1] += $2 } END { for (n in s) print n, s[n] }' <<<"$sample")"
  if ((cap_mb > 0 && peak / 1024 > cap_mb)); then
    printf 'stopped: the program held %d MB, over the cap of %d MB, %.1f s after the reads started\n' $((peak / 1024)) \
      "$cap_mb" "$(awk -v a="${started:-0}" -v b="$(date +%s%N)" 'BEGIN { print a ? (b - a) / 1e9 : 0 }')"
    for name in "${!peak_of[@]}"; do printf '  peak of %-20s %6d MB\n' "$name" $((peak_of[$name] / 1024)); done
    echo "load after: $(uptime)"
    exit 0
  fi
  sleep 0.2
done
finished=$(date +%s%N)
grep -q 'probe: reads done' "$work/host.err" || fail "the probe page failed: $(grep -o 'probe: failed.*' "$work/host.err")"
close_drag_source
stop_program

grep -o 'probe: range .*' "$work/host.err" | sed 's/^probe: /  /'
grep -o 'probe: read [0-9].*' "$work/host.err" | sed 's/^probe: /  /' || true
printf 'file %d MB, %d readers at once: reads took %.1f s; peak memory (PSS) of the program %d MB (%d MB before the drop)\n' \
  "$size_mb" "$readers" "$(awk -v a="${started:-$finished}" -v b="$finished" 'BEGIN { print (b - a) / 1e9 }')" \
  $((peak / 1024)) "$baseline"
for name in "${!peak_of[@]}"; do printf '  peak of %-20s %6d MB\n' "$name" $((peak_of[$name] / 1024)); done
echo "load after: $(uptime)"
