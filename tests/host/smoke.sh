#!/usr/bin/env bash
# The program itself under a virtual display, driven as a user would drive it:
#   run 1: the window (title, size, limits, icon) shows the page, and its colour while it cannot draw;
#          zoom keys do nothing; a click on the Harmony entry selects it; the donation link goes to the
#          browser and the page stays;
#   run 2: with the same profile, Harmony is the tool shown.
# usage: smoke.sh PROGRAM PAGE_HTML   (the built page, to learn where its donation link points)
# Screenshots are left in ./smoke-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
donate_url=$(grep -o '<a [^>]*class="donate"[^>]*>' "$2" | sed -n 's/.* href="\([^"]*\)".*/\1/p' | sed 's/&amp;/\&/g' || true)
[[ -n $donate_url ]] || { echo "FAIL: no donation link in $2" >&2; exit 1; }
shots=$PWD/smoke-shots
source "$(dirname "$0")/lib.sh"

# --- run 1 ------------------------------------------------------------------------------------------

start_program

[[ $(xdotool getwindowname "$window") == "Orlenna Calculator" ]] || fail "title is '$(xdotool getwindowname "$window")'"
geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[[ $width == 1200 && $height == 800 ]] || fail "window is ${width}x${height}, not 1200x800"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: 880 by 560" <<<"$hints" || fail "no 880x560 minimum in the size hints: $hints"
if grep -q "maximum size" <<<"$hints"; then fail "the window has a maximum size: $hints"; fi
# _NET_WM_ICON starts with the first image's width and height.
icon=$(xprop -id "$window" -f _NET_WM_ICON 32c _NET_WM_ICON)
[[ $icon == *"= 256, 256, "* ]] || fail "the window has no 256 px icon: ${icon:0:60}"
pass "window: title, 1200x800, minimum 880x560, no maximum, icon"

# The page has painted once the active entry's tint is there; find that bar to place the other entries.
find_entries first

# Just right of the sidebar, above the section's header: bare page background.
near 242 235 219 "$(pixel first 246 12)" 14 || fail "the page's background is $(pixel first 246 12), not about #f2ebdb"
near 238 233 220 "$(pixel first 120 640)" 6 || fail "the sidebar is $(pixel first 120 640), not its own colour"
marker_is first "${saffron[@]}" "$harmony_y" && fail "Harmony is active before it was chosen"
pass "the page is shown: background, sidebar, Tempo active (entries every ${entry_pitch} px)"

# Page zoom: no key or Ctrl+wheel may change the scale, so the sidebar stays pixel for pixel the same.
# The sidebar's icons arrive a little after the text: wait until two shots in a row are the same.
sidebar_changes() {
  convert "$shots/$1.png" -crop 232x800+0+0 +repage "$work/a.png"
  convert "$shots/$2.png" -crop 232x800+0+0 +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" /dev/null 2>&1 || true
}
settled() { shoot settling && sleep 0.5 && shoot settled && [[ $(sidebar_changes settling settled) == 0 ]]; }
wait_for 30 settled || fail "the page kept changing (see $shots/settled.png)"
xdotool mousemove --window "$window" 700 400
xdotool key ctrl+plus ctrl+equal ctrl+minus ctrl+0
xdotool keydown ctrl click 4 click 4 keyup ctrl
sleep 1  # give a zoom, if there were one, time to repaint
shoot zoom-keys
changed=$(sidebar_changes settled zoom-keys)
[[ $changed == 0 ]] || fail "zoom keys changed $changed pixels of the sidebar (see $shots/zoom-keys.png)"
pass "page zoom keys and Ctrl+wheel do nothing"

# Shown again while the program cannot draw (busy, or just started), the window is the page's colour:
# the X server fills it until the program paints. Unset, it shows whatever the server had, black or grey.
kill -STOP "$host_pid"
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
sleep 0.3
shoot busy-remap
kill -CONT "$host_pid"
near 242 235 219 "$(pixel busy-remap 700 400)" 14 ||
  fail "shown again while busy, the window is $(pixel busy-remap 700 400), not the page's background"
pass "shown again before it can draw, the window is the page's background"

xdotool mousemove --window "$window" 110 "$harmony_y" click 1
harmony_shown() { shoot harmony-chosen && marker_is harmony-chosen "${lacquer[@]}" "$harmony_y"; }
wait_for 30 harmony_shown || fail "a click on the Harmony entry did not select it (see $shots/harmony-chosen.png)"
marker_is harmony-chosen "${saffron[@]}" "$tempo_y" && fail "Tempo still active after choosing Harmony"
pass "a click selects Harmony"

# The donation link sits in the bottom-right corner (16 px from both edges, 42 px high).
xdotool mousemove --window "$window" $((width - 16 - 21)) $((height - 16 - 21)) click 1
wait_for 30 test -s "$work/opened" || fail "the donation link did not reach the browser"
[[ $(cat "$work/opened") == "$donate_url" ]] || fail "the browser was asked for '$(cat "$work/opened")', not $donate_url"
sleep 1  # a navigation of the page itself, if one were allowed, would show by now
shoot after-donation
marker_is after-donation "${lacquer[@]}" "$harmony_y" || fail "the page changed after the donation link (see $shots/after-donation.png)"
pass "the donation link opened in the browser, the page stayed"

stop_program
[[ -d $XDG_DATA_HOME/orlenna-calculator/localstorage ]] || fail "no profile under \$XDG_DATA_HOME/orlenna-calculator"

# --- run 2 ------------------------------------------------------------------------------------------

start_program
restored() { shoot second-run && marker_is second-run "${lacquer[@]}" "$harmony_y"; }
wait_for 30 restored || fail "the next run did not show Harmony (see $shots/second-run.png)"
marker_is second-run "${saffron[@]}" "$tempo_y" && fail "Tempo active as well in the next run"
stop_program
pass "the next run shows the tool chosen in the last"
echo "host smoke: all checks passed"
