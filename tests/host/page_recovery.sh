#!/usr/bin/env bash
# The page's process dies under the program, as it would by a crash or a hang:
#   killed once, the window shows a message and loads the page again, whose saved state is kept;
#   killed again soon after, the window stays on a message: "Try again" loads the page with its state,
#   "Start afresh" asks first, and only once confirmed forgets the saved state;
#   hung (stopped), the process is ended after a while and the page comes back the same way;
#   killed as it starts, the program ends with a message and status 1 (the web view cannot go on).
# usage: page_recovery.sh PROGRAM
# Screenshots are left in ./page-recovery-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
shots=$PWD/page-recovery-shots
source "$(dirname "$0")/lib.sh"

# The one process that renders the page: WebKit starts it as a child of the program.
page_process() {
  local pids
  pids=$(pgrep -P "$host_pid" -f WebKitWebProcess || true)
  [[ $(wc -w <<<"$pids") == 1 ]] || fail "expected one page process under the program, found: '$pids'"
  echo "$pids"
}

# A message of the program's own, not the page: no sidebar (the left 230 px are bare background) and a
# heading in dark ink across the middle.
message_in() {
  local spread dark
  spread=$(convert "$shots/$1.png" -crop 230x800+0+0 +repage -colorspace gray -format '%[fx:round(255*(maxima-minima))]' info:)
  dark=$(convert "$shots/$1.png" -crop 800x200+200+250 +repage -colorspace gray -threshold 30% -negate \
    -format '%[fx:round(mean*w*h)]' info:)
  ((spread <= 1 && dark > 300))
}
message_shown() { shoot "$1" && message_in "$1"; }
harmony_shown() { shoot "$1" && marker_is "$1" "${lacquer[@]}" "$harmony_y"; }
tempo_shown() { shoot "$1" && marker_is "$1" "${saffron[@]}" "$tempo_y" && ! marker_is "$1" "${lacquer[@]}" "$harmony_y"; }
said() { grep -q "$1" "$work/host.err"; }
said_times() { (($(grep -c "$1" "$work/host.err") >= $2)); }

# Keys go to the window under the pointer; the message's buttons are reached with Tab, as links, from
# a click on the bare background (which puts the next Tab at the first button).
press_on_message() {
  xdotool mousemove --window "$window" 100 700 click 1
  xdotool key "$@"
}

# Presses "Start afresh" on the message and waits for the dialog asking to confirm it.
ask_to_start_afresh() {
  local before
  before=$(shown_windows | wc -l)
  press_on_message Tab Tab Return
  dialog_up() { (($(shown_windows | wc -l) > before)); }
  wait_for 20 dialog_up || fail "\"Start afresh\" asked nothing"
  dialog=$(shown_windows | sed -n 1p)
  xdotool mousemove --window "$dialog" 10 10
}

start_program
find_entries first
xdotool mousemove --window "$window" 110 "$harmony_y" click 1
wait_for 30 harmony_shown harmony-chosen || fail "Harmony could not be chosen (see $shots/harmony-chosen.png)"

# --- killed once: a message, then the page as it was ---------------------------------------------------

kill -KILL "$(page_process)"
wait_for 30 message_shown reloading || fail "no message after the page's process was killed (see $shots/reloading.png)"
wait_for 60 harmony_shown back || fail "the page did not come back with Harmony chosen (see $shots/back.png)"
pass "a killed page process is followed by a message and the page, with its saved state"

# --- killed again soon after: the message stays -------------------------------------------------------

kill -KILL "$(page_process)"
wait_for 30 said "the message stays" || fail "the second death was not taken as a repeat"
sleep 4  # longer than the message shows before a reload
wait_for 30 message_shown stuck || fail "no message after the second death (see $shots/stuck.png)"
pass "a page that dies again soon after stays on a message"

press_on_message Tab Return  # "Try again"
wait_for 60 harmony_shown tried-again || fail "\"Try again\" did not bring the page back as it was (see $shots/tried-again.png)"
pass "\"Try again\" brings the page back with its saved state"

kill -KILL "$(page_process)"
wait_for 30 said_times "the message stays" 2 || fail "a death soon after \"Try again\" was not taken as a repeat"
wait_for 30 message_shown stuck-again || fail "no message after the third death (see $shots/stuck-again.png)"
ask_to_start_afresh
import -window root "$shots/confirm.png"
xdotool key Escape
sleep 2
message_shown cancelled || fail "cancelling the fresh start left the message (see $shots/cancelled.png)"
said "forgetting the saved settings" && fail "cancelling still forgot the saved settings"
ask_to_start_afresh
xdotool key alt+s
wait_for 60 tempo_shown afresh || fail "starting afresh did not show the page with its defaults (see $shots/afresh.png)"
pass "\"Start afresh\" asks, then forgets the saved state"
stop_program

# --- hung: ended after a while, and back ---------------------------------------------------------------

start_program
find_entries hang-first
hung=$(page_process)
kill -STOP "$hung"
# The web view notices a page that does not answer when it waits on it, as it does for a key press.
xdotool mousemove --window "$window" 700 60 key Tab
wait_for 30 said "the page is not answering" || fail "the web view never reported the stopped page"
wait_for 40 said "ended for not responding" || fail "the stopped page's process was not ended"
wait_for 60 tempo_shown hang-back || fail "the page did not come back after the hang (see $shots/hang-back.png)"
kill -0 "$hung" 2>/dev/null && fail "the hung process is still there"
pass "a hung page's process is ended and the page comes back"

# --- killed as it starts -------------------------------------------------------------------------------
# The web view cannot survive a page process that dies before it has told the web view who it is: the
# program then ends with the failure's message and status 1, never with a trap. Killed a moment later,
# the process is an ordinary death and the page comes back.
first=$(page_process)
kill -KILL "$first"
started=$SECONDS
next=""
until [[ -n $next ]] || ((SECONDS - started > 30)); do
  next=$(pgrep -P "$host_pid" -f WebKitWebProcess | grep -vx "$first" || true)
done
[[ -n $next ]] || fail "no new page process started after the first was killed"
kill -KILL $next
ended() { ! kill -0 "$host_pid" 2>/dev/null; }
if wait_for 20 ended; then
  status=0
  wait "$host_pid" || status=$?
  host_pid=""
  ((status == 1)) || fail "the program ended with status $status when the page's process died as it started"
  said "error while running Orlenna Calculator: the page's process ended as it was starting" ||
    fail "the program ended without saying why"
  pass "a page process killed as it starts ends the program with a message and status 1, not a trap"
else
  wait_for 60 tempo_shown started-back || fail "the page did not come back after its process was killed as it started"
  pass "a page process killed as it starts, but after it said who it is, is followed by the page"
  stop_program
fi
echo "host page recovery: all checks passed"
