#!/usr/bin/env bash
# The shell on the probe page (probe/page): each square the page paints answers one question about the
# web view the shell sets up (secure context, serving, 404, storage, sound without a click, workers from
# memory, navigations refused); then a click on its button calls window.open, which only a web
# address may leave for the browser; then a file is dragged in from another program.
# usage: probe.sh PROBE_PROGRAM DRAG_SOURCE
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/probe-shots
source "$(dirname "$0")/lib.sh"

# In the page's order: squares 100 px wide every 110 px from x = 20, at y = 20.
checks=(secure pageServed missingIs404 jsonServed localStorage audioRuns blobWorker staysOnOrigin)
square() { pixel "${2:-answers}" $((70 + 110 * $1)) 70; }
answered() {
  shoot answers
  local i colour
  for i in "${!checks[@]}"; do
    colour=$(square "$i")
    near 0 192 0 "$colour" 8 || near 224 0 0 "$colour" 8 || return 1
  done
}

start_program
wait_for 60 answered || fail "the probe left questions unanswered (see $shots/answers.png)"
failed=()
for i in "${!checks[@]}"; do
  near 0 192 0 "$(square "$i")" 8 || failed+=("${checks[i]}")
done
((${#failed[@]} == 0)) || fail "the web view says no to: ${failed[*]} (see $shots/answers.png)"
pass "the web view says yes to: ${checks[*]}"

xdotool mousemove --window "$window" 170 250 click 1
wait_for 30 test -s "$work/opened" || fail "window.open did not reach the browser"
sleep 1  # the refused call came first; give a wrong answer time to arrive too
[[ $(cat "$work/opened") == "https://example.org/from-window-open" ]] ||
  fail "the browser was asked to open: $(tr '\n' ' ' <"$work/opened")"
pass "window.open: the web address went to the browser, the file address nowhere"

# A file dragged in from another program: the page gets the drop event where it takes drops, and a
# drop anywhere else leaves the page in place.
printf 'RIFF' >"$work/dropped.wav"
open_drag_source "$work/dropped.wav"
drag_to 700 400
zone_took_it() { shoot dropped && near 0 192 0 "$(pixel dropped 700 400)" 8; }
wait_for 30 zone_took_it || fail "the drop never reached the page (see $shots/dropped.png)"
drag_to 200 500
sleep 2  # a navigation to the file, were it allowed, would have replaced the page by now
shoot dropped-outside
near 0 192 0 "$(pixel dropped-outside 700 400)" 8 && near 0 192 0 "$(square 0 dropped-outside)" 8 ||
  fail "a file dropped outside the drop zone replaced the page (see $shots/dropped-outside.png)"
close_drag_source
pass "a dragged file reaches the page as a drop event; dropped elsewhere it leaves the page alone"

stop_program
echo "host probe: all checks passed"
