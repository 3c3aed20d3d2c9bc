#!/usr/bin/env bash
# The shell on the read probe page (read_probe/): a file dragged in from another program is read by the
# page with Range headers and by eight readers at once. Every header is answered, and at once: a range
# that selects no byte of the file, or a malformed one, with 416 and "bytes */<size>"; one that does,
# clamped to the file, declaring exactly what it sends. Each of the eight readers gets the whole file.
# usage: lent_reads.sh PROBE_PROGRAM DRAG_SOURCE
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/lent-reads-shots
source "$(dirname "$0")/lib.sh"

size=3528044
head -c "$size" /dev/urandom >"$work/x8-lent.bin"
sum=$(od -An -v -tu1 -w65536 "$work/x8-lent.bin" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d", s % 4294967296 }')

start_program
open_drag_source "$work/x8-lent.bin"
sleep 0.5
drag_to 600 400
finished() { shoot probe && { near 0 192 0 "$(pixel probe 600 400)" 8 || near 224 0 0 "$(pixel probe 600 400)" 8; }; }
wait_for 240 finished || fail "the probe page never finished (see $shots/probe.png)"
close_drag_source
stop_program
said() { grep -o 'probe: .*' "$work/host.err"; }
grep -q 'probe: reads done' "$work/host.err" || fail "the probe page failed: $(said | tail -3)"

# header → status, Content-Range and the bytes of the body
refused="416 bytes */$size 0"
whole="206 bytes 0-$((size - 1))/$size $size"
declare -A expected=(
  ["bytes=$size-"]=$refused
  ["bytes=$((size - 1))-$((size + 100))"]="206 bytes $((size - 1))-$((size - 1))/$size 1"
  ["bytes=-3"]="206 bytes $((size - 3))-$((size - 1))/$size 3"
  ["bytes=4294967296-"]=$refused ["bytes=9223372036854775807-"]=$refused
  ["bytes=-9223372036854775808"]=$whole ["bytes=-99999999999999999999"]=$whole
  ["bytes="]=$refused ["bytes=5-4"]=$refused ["bytes=0x10-0x20"]=$refused ["bytes=-0"]=$refused
  ["bytes=0-1,5-6"]="200 - $size"
)
for header in "${!expected[@]}"; do
  line=$(said | grep -F -- "range $header → ") || fail "no answer written for $header"
  answer=${line#*→ }  # "<status> <Content-Range> <n> bytes <ms> ms"
  ms=$(awk '{ print $(NF - 1) }' <<<"$answer")
  [[ ${answer% bytes *} == "${expected[$header]}" ]] || fail "$header: got '$answer', want '${expected[$header]} bytes'"
  # Unanswered used to mean the page's fetch gave up after 15 s; "at once" is far below that.
  awk -v ms="$ms" 'BEGIN { exit !(ms < 5000) }' || fail "$header was answered only after $ms ms"
  echo "  $header → ${answer}"
done
pass "every Range header is answered at once, clamped to the file or with 416 and bytes */$size"

readers=$(said | grep -c "read [0-7] → $size bytes sum $sum ")
((readers == 8)) || fail "of eight readers at once, $readers read the whole file: $(said | grep 'read ')"
pass "eight readers at once each read the whole file"
echo "host lent reads: all checks passed"
