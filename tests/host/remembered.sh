#!/usr/bin/env bash
# What the program keeps between runs beside the page's settings (window.json in the profile):
#   the window opens at the size it had, maximised if it was, never below its minimum nor larger
#   than the screen, and a damaged file gives the first run's window;
#   the file chooser offers the audio files first and opens in the user's Music folder, then in the
#   folder the last file came from, also after a restart.
# usage: remembered.sh PROGRAM
# Screenshots are left in ./remembered-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
shots=$PWD/remembered-shots
source "$(dirname "$0")/lib.sh"

memory() { echo "$XDG_DATA_HOME/orlenna-calculator/window.json"; }
size_of() { xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
has_size() { [[ $(size_of) == "$1" ]]; }
state_of() { xprop -id "$window" _NET_WM_STATE; }

# --- the window's size and state ------------------------------------------------------------------

start_program
[[ $(size_of) == 1200x800 ]] || fail "the first run opened at $(size_of), not 1200x800"
xdotool windowsize "$window" 1013 677
wait_for 10 has_size 1013x677 || fail "the window could not be resized (it is $(size_of))"
sleep 0.5
stop_program
grep -q '"width":1013' "$(memory)" && grep -q '"height":677' "$(memory)" || fail "kept: $(cat "$(memory)" 2>&1)"
start_program
[[ $(size_of) == 1013x677 ]] || fail "the next run opened at $(size_of), not at the 1013x677 it had"
pass "the window opens at the size it had"

# Maximised: the next run asks the window manager to maximise the window again, and keeps the size
# the user chose for when it is not. (Under Xvfb no window manager answers, so the window keeps
# that size on the screen, and no run here can be maximised by the user.)
stop_program
printf '{"width":1013,"height":677,"maximised":true}' >"$(memory)"
start_program
state_of | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "a maximised window did not ask to be maximised again: $(state_of)"
state_of | grep -q _NET_WM_STATE_MAXIMIZED_HORZ || fail "a maximised window did not ask to be maximised again: $(state_of)"
[[ $(size_of) == 1013x677 ]] || fail "behind the maximised state the size is $(size_of), not 1013x677"
stop_program
grep -q '"maximised":true' "$(memory)" || fail "the maximised state was not kept: $(cat "$(memory)")"
grep -q '"width":1013' "$(memory)" || fail "the chosen size was not kept: $(cat "$(memory)")"
pass "a maximised window comes back maximised, with the size it had before"

# What a screen cannot show, or the window may not be, is not restored; nonsense is the first run.
for case in '{"width":5000,"height":4000}=1400x900' '{"width":300,"height":200}=880x560' \
  '{"width":"wide","height":-1,"maximised":3}=1200x800' 'not json at all=1200x800'; do
  printf '%s' "${case%=*}" >"$(memory)"
  start_program
  [[ $(size_of) == "${case#*=}" ]] || fail "kept '${case%=*}': opened at $(size_of), not ${case#*=}"
  state_of | grep -q MAXIMIZED && fail "kept '${case%=*}': opened maximised"
  stop_program
done
pass "never larger than the screen (1400x900 here) nor below 880x560; a damaged file gives 1200x800"

# --- the file chooser -----------------------------------------------------------------------------

# Click tracks in the Music folder and in another one; the chooser picks by the name typed, which it
# looks up in the folder it shows.
click_track() {  # FILE BPM
  sox -n -r 44100 -c 1 -b 16 "$1" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 "$(awk -v b="$2" 'BEGIN { printf "%.6f", 60 / b - 0.02 }')" repeat 15
}
mkdir -p "$work/Music" "$work/Elsewhere" "$XDG_CONFIG_HOME"
printf 'XDG_MUSIC_DIR="%s"\n' "$work/Music" >"$XDG_CONFIG_HOME/user-dirs.dirs"
click_track "$work/Music/in-music.wav" 100
click_track "$work/Elsewhere/elsewhere.wav" 120
printf 'not audio\n' >"$work/Music/notes.txt"
rm -f "$(memory)"

zone=(694 360)  # the Tempo tool's drop zone at 1200x800
said_since() { tail -n +"$1" "$work/host.err" | grep -qF -- "$2"; }
# choose NAME SHOT: opens the chooser, types NAME (looked up in the folder the chooser shows), and
# waits until the page analyses that file.
choose() {
  local from name=$1
  from=$(($(wc -l <"$work/host.err") + 1))
  xdotool mousemove --window "$window" "${zone[@]}" click 1
  chooser_up() { xdotool search --onlyvisible --name '^Open an audio file$' >/dev/null; }
  wait_for 30 chooser_up || fail "no file chooser came up"
  sleep 3  # the folder's listing loads first, or the typed name goes nowhere
  import -window root "$shots/$2.png"
  xdotool type --delay 60 "$name"
  sleep 1.5
  xdotool key Return
  analysing() { said_since "$from" "detect: Analysing $name"; }
  if ! wait_for 20 analysing; then
    import -window root "$shots/$2-not-taken.png"
    fail "the chooser did not take '$name' (see $shots/$2-not-taken.png)"
  fi
  sleep 2
}

# First in the Music folder, showing audio files only; the folder of the file picked is kept.
start_program
choose in-music.wav chooser-music
stop_program
grep -qF "\"chooserFolder\":\"$work/Music\"" "$(memory)" || fail "the folder of the file picked was not kept: $(cat "$(memory)")"
pass "the chooser opens in the Music folder with the audio files (see $shots/chooser-music.png) and keeps the folder"

# Then in the folder kept, in the next run and again after a pick there.
printf '{"chooserFolder":"%s"}' "$work/Elsewhere" >"$(memory)"
start_program
choose elsewhere.wav chooser-kept-folder
choose elsewhere.wav chooser-same-run
stop_program
pass "the chooser opens in the folder the last file came from"

# A kept folder that has gone: the Music folder again.
printf '{"chooserFolder":"%s"}' "$work/Gone" >"$(memory)"
start_program
choose in-music.wav chooser-folder-gone
stop_program
pass "a kept folder that has gone gives the Music folder"
echo "host remembered: all checks passed"
