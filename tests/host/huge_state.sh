#!/usr/bin/env bash
# A saved record that holds a progression of a million chords (about 2 MB, well within what local
# storage takes) must not keep the program from starting: the page comes up at once on the tool the
# record names, with the loop cut to the length a loop can hold, and the rest of the record kept.
# usage: huge_state.sh PROGRAM
# Screenshots are left in ./huge-state-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
shots=$PWD/huge-state-shots
source "$(dirname "$0")/lib.sh"

chords=1000000
loop_length=64  # the longest loop the page keeps
# Seconds from start to a usable page. On a machine shared by many builds even a plain start can take
# a minute; the record without a cap keeps the page from answering for minutes, then kills it.
limit=90

harmony_shown() { shoot "$1" && marker_is "$1" "${lacquer[@]}" "$harmony_y"; }
record_names_harmony() { [[ $(saved_record) == *'"tab":"harmony"'* ]]; }
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# A first run makes the profile, with a record of the page's own.
start=$(now)
start_program
find_entries first
xdotool mousemove --window "$window" 110 "$harmony_y" click 1
wait_for 30 harmony_shown chosen || fail "Harmony could not be chosen (see $shots/chosen.png)"
plain_start=$(seconds_since "$start")
stop_program
wait_for 20 record_names_harmony || fail "the first run saved no record naming Harmony: '$(saved_record)'"
sleep 2  # the web view's storage process may outlive the window for a moment

# The same kind of record, now with a tempo, a concert pitch and a million chords (degrees 0 to 6).
{
  printf '{"tab":"harmony","bpm":137,"a4":432,"fIdx":3,"prog":['
  seq 0 $((chords - 1)) | awk '{ printf "%s%d", (NR > 1 ? "," : ""), $1 % 7 }'
  printf ']}'
} >"$work/huge.json"
write_saved_record "$work/huge.json"
stored=$(saved_record)
((${#stored} > 2000000)) || fail "the huge record was not written (${#stored} characters stored)"
pass "a record of $(wc -c <"$work/huge.json") bytes with $chords chords is in the profile"

start=$(now)
start_program
wait_for "$limit" harmony_shown huge-start ||
  fail "the page was not usable within $limit s of the start (see $shots/huge-start.png)"
huge_start=$(seconds_since "$start")
grep -q "page's process" "$work/host.err" && fail "the page's process died: $(grep "page's process" "$work/host.err")"
pass "the program starts on Harmony in $huge_start s (the first, plain start took $plain_start s; load $(cut -d' ' -f1 /proc/loadavg))"

# The page writes its record on the next change: choosing the tool again is one.
xdotool mousemove --window "$window" 110 "$harmony_y" click 1
sleep 1
stop_program
expected_prog=$(seq 0 $((loop_length - 1)) | awk '{ printf "%s%d", (NR > 1 ? "," : ""), $1 % 7 }')
record=""
rewritten() { record=$(saved_record) && ((${#record} < 10000)); }
wait_for 20 rewritten || fail "the page did not write its record again (${#record} characters stored)"
[[ $record == *"\"prog\":[$expected_prog]"* ]] || fail "the loop was not cut to its first $loop_length chords: $record"
for kept in '"tab":"harmony"' '"bpm":137' '"a4":432' '"fIdx":3'; do
  [[ $record == *"$kept"* ]] || fail "$kept was not kept: $record"
done
pass "the loop is cut to $loop_length chords and the rest of the record is kept"
echo "host huge state: all checks passed"
