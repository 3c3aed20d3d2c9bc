#!/usr/bin/env bash
# The shell on the drop probe page (drop_probe/): a file dragged in from another program is readable by
# the page through its token until the page gives it back; a drag the page starts itself, naming a file, makes nothing readable.
# usage: drop_probe.sh PROBE_PROGRAM DRAG_SOURCE
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/drop-probe-shots
source "$(dirname "$0")/lib.sh"

green=(0 192 0)
answered_at() {  # SHOT X Y: the target there turned green or red
  shoot "$1"
  local colour
  colour=$(pixel "$1" "$2" "$3")
  near "${green[@]}" "$colour" 8 || near 224 0 0 "$colour" 8
}

start_program

printf 'dropped bytes\n' >"$work/dropped.txt"
open_drag_source "$work/dropped.txt"
sleep 0.5
drag_to 250 220
wait_for 30 answered_at outside 250 200 || fail "the drop from another program never reached the page (see $shots/outside.png)"
near "${green[@]}" "$(pixel outside 250 200)" 8 ||
  fail "the page could not read the dropped file through its token (see $shots/outside.png)"
close_drag_source
pass "a file dropped from another program is read by the page through its token, until given back"

# The page's own element, dragged onto the other target with a file address as its data.
xdotool mousemove --window "$window" 575 500 mousedown 1
sleep 0.3
for y in 490 470 440 400 350 300 250 200; do xdotool mousemove --window "$window" 650 "$y"; sleep 0.2; done
sleep 1
xdotool mouseup 1
wait_for 30 answered_at inside 650 200 || fail "the page's own drag never landed (see $shots/inside.png)"
near "${green[@]}" "$(pixel inside 650 200)" 8 ||
  fail "a file the page named in its own drag became readable (see $shots/inside.png)"
pass "a file named by the page's own drag stays unreadable"

stop_program
echo "host drop probe: all checks passed"
