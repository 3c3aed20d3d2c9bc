#!/usr/bin/env bash
# What users expect of a desktop program, tried on the program under a virtual display:
#   a second start leaves one window and brings it to the front, also when it was hidden;
#   the page's tooltips are drawn in its colours, also without a compositing window manager;
#   right-click shows no browser menu (Back, Forward, Reload...), only an editing menu over selected text;
#   F1 shows the About dialog; Ctrl+W and Ctrl+Q each close the program cleanly.
# (--help and --version, which need no display, are tried by no_display.sh.)
# usage: desktop.sh PROGRAM DRAG_SOURCE
# Screenshots are left in ./desktop-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/desktop-shots
source "$(dirname "$0")/lib.sh"

windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
gone() { ! kill -0 "$host_pid" 2>/dev/null; }

# The program closes by itself, after a key, with status 0.
ends_cleanly() {
  wait_for 30 gone || fail "the program is still running after $1"
  local status=0
  wait "$host_pid" || status=$?
  host_pid=""
  ((status == 0)) || fail "the program exited with status $status after $1"
}

start_again() {
  local status=0
  timeout 30 "$program" 2>"$work/again.err" || status=$?
  ((status == 0)) || fail "a second start exited with status $status: $(cat "$work/again.err")"
}

# --- one instance -----------------------------------------------------------------------------------

start_program
find_entries first
open_drag_source /etc/hostname
xdotool windowmove "$source_window" 300 200
wait_for 10 topmost "$source_window" || fail "the other window did not come over the calculator"
start_again
wait_for 10 topmost "$window" || fail "a second start did not bring the window to the front"
[[ $(windows_named '^Orlenna Calculator$') == 1 ]] || fail "$(windows_named '^Orlenna Calculator$') windows after a second start"
close_drag_source

xdotool windowunmap "$window"
wait_for 10 bash -c "! xwininfo -id $window | grep -q IsViewable" || fail "the window could not be hidden"
start_again
wait_for 10 topmost "$window" || fail "a second start did not show the hidden window again"
kill -0 "$host_pid" || fail "the first program ended"
pass "a second start brings the one window to the front and ends"

# --- tooltips ----------------------------------------------------------------------------------------

# The page's title texts show as the toolkit's tooltips: in the page's colours, not the theme's
# translucent black, which a display without compositing (as here) shows as a black box.
xdotool mousemove --window "$window" 110 $((tempo_y + 5 * entry_pitch)) click 1  # Overtones
sleep 1.5
tooltip=""
tooltip_shown() {
  tooltip=$(xwininfo -root -children | awk '/"Orlenna Calculator"/ && $0 !~ /1200x800|10x10/ {print $1; exit}')
  [[ -n $tooltip ]]
}
for x in 320 326 332 338 344 350; do xdotool mousemove --window "$window" "$x" 450; sleep 0.4; done
wait_for 10 tooltip_shown || { import -window root "$shots/no-tooltip.png"; fail "no tooltip over a spectrum bar (see $shots/no-tooltip.png)"; }
sleep 0.5
import -window "$tooltip" "$shots/tooltip.png"
tip_height=$(identify -format %h "$shots/tooltip.png")
near 246 241 229 "$(pixel tooltip 4 $((tip_height / 2)))" 6 || fail "the tooltip is $(pixel tooltip 4 $((tip_height / 2))) (see $shots/tooltip.png)"
near 217 211 197 "$(pixel tooltip 0 0)" 6 || fail "the tooltip's corner is $(pixel tooltip 0 0) (see $shots/tooltip.png)"
xdotool mousemove --window "$window" 110 "$tempo_y" click 1
pass "tooltips are drawn in the page's colours (see $shots/tooltip.png)"

# --- no browser menu ---------------------------------------------------------------------------------

before=$(shown_windows | wc -l)
xdotool mousemove --window "$window" 700 60 click 3  # the section's title
sleep 1.5
[[ $(shown_windows | wc -l) == "$before" ]] || {
  import -window root "$shots/context-menu.png"
  fail "a right-click opened a menu (see $shots/context-menu.png)"
}
# The same right-click over selected text does open a menu: so the one above would have been seen.
xdotool key ctrl+a
xdotool click 3
menu_shown() { (($(shown_windows | wc -l) > before)); }
wait_for 10 menu_shown || fail "no editing menu over selected text"
import -window root "$shots/selection-menu.png"
xdotool key Escape
menu_gone() { (($(shown_windows | wc -l) == before)); }
wait_for 10 menu_gone || fail "Escape did not close the editing menu"
pass "right-click shows no browser menu; over selected text an editing menu"

# --- About ------------------------------------------------------------------------------------------

xdotool mousemove --window "$window" 700 400 key F1
about=""
about_shown() { about=$(xdotool search --onlyvisible --name '^About Orlenna Calculator$' | head -1) && [[ -n $about ]]; }
wait_for 20 about_shown || fail "F1 showed no About dialog"
sleep 1
import -window "$about" "$shots/about.png"
xdotool mousemove --window "$about" 20 20 key Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^About Orlenna Calculator$' >/dev/null" ||
  fail "Escape did not close the About dialog"
pass "F1 shows the About dialog (see $shots/about.png)"

# The licence behind About's License button, and a signal still ends the program while the dialog,
# which takes all input, is open.
xdotool key F1
wait_for 20 about_shown || fail "F1 showed no About dialog the second time"
sleep 1
xdotool mousemove --window "$about" 52 303 click 1
sleep 1
import -window "$about" "$shots/about-licence.png"
kill -TERM "$host_pid"
ends_cleanly "SIGTERM with the About dialog open"
pass "SIGTERM ends the program with About open (licence: $shots/about-licence.png)"
start_program

# --- closing keys -------------------------------------------------------------------------------------

xdotool mousemove --window "$window" 700 400 key ctrl+w
ends_cleanly "Ctrl+W"
start_program
xdotool mousemove --window "$window" 700 400 key ctrl+q
ends_cleanly "Ctrl+Q"
pass "Ctrl+W and Ctrl+Q close the program"
echo "host desktop: all checks passed"
