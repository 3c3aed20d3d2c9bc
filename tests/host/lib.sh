# Shared by the tests that run the program under a virtual display; sourced, not run.
# Expects `program` (the executable) and `shots` (a folder for screenshots) to be set.
# Starts its own Xvfb and gives the program a profile, a configuration and a browser of its own:
# the browser only writes what it was asked to open into $work/opened.

work=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-host-test.XXXXXX")
mkdir -p "$shots"
xvfb_pid="" host_pid="" bus_pid=""

cleanup() {
  if [[ -n $host_pid ]]; then kill "$host_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [[ -n $bus_pid ]]; then kill "$bus_pid" 2>/dev/null || true; fi
  # The web view's helper processes may still be writing their caches for a moment after the program.
  rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -f $work/host.err ]]; then sed 's/^/  program: /' "$work/host.err" >&2; fi
  exit 1
}
pass() { echo "ok: $*"; }

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
  local limit=$1 start=$SECONDS
  shift
  until "$@"; do
    ((SECONDS - start < limit)) || return 1
    sleep 0.2
  done
}

# --- the display and a profile of our own -----------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -1 "$work/display")"
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export ORLENNA_TRACE_LOAD=1 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

# A session bus of our own: a second start finds the running program through it, and must never
# find the developer's own calculator instead.
dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>"$work/bus.err" &
bus_pid=$!
wait_for 20 test -s "$work/bus" || fail "no session bus: $(cat "$work/bus.err")"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# A stand-in for the user's browser: it only writes down what it was asked to open.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$work/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
SCRIPT
chmod +x "$work/browser"
cat >"$XDG_DATA_HOME/applications/smoke-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Smoke test browser
Exec=$work/browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
ENTRY
printf '[Default Applications]\nx-scheme-handler/http=smoke-browser.desktop\nx-scheme-handler/https=smoke-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

# --- reading the screen -----------------------------------------------------------------------------

shoot() { import -window "$window" "$shots/$1.png"; }

# "r g b" of one pixel of a screenshot.
pixel() {
  convert "$shots/$1.png" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# near R G B "r g b" [tolerance]: the colour is within the tolerance on every channel.
near() {
  local want=("$1" "$2" "$3") got tolerance=${5:-8} i
  read -r -a got <<<"$4"
  for i in 0 1 2; do
    ((${got[i]} - ${want[i]} <= tolerance && ${want[i]} - ${got[i]} <= tolerance)) || return 1
  done
}

# The windows shown on the screen, topmost first, as decimal ids (xdotool's form); xwininfo lists the
# root's children from the top of the stack down.
shown_windows() {
  local id
  for id in $(xwininfo -root -children | awk '/^     0x/ {print $1}'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then printf '%d\n' "$id"; fi
  done
}
topmost() { [[ $(shown_windows | sed -n 1p) == "$1" ]]; }

# --- the sidebar ------------------------------------------------------------------------------------
# Each tool tints the left edge of its active sidebar entry: a 3 px bar at x 18..20.
marker_x=19
saffron=(235 163 61)  # Tempo's tint
lacquer=(173 36 33)   # Harmony's tint
# marker_is NAME R G B Y: the marker column shows the colour within 12 px of row Y. Y is worked out
# from the Tempo entry's bar, and the bar's measured height varies by a pixel or two with how the
# web view antialiases its ends; six entries down that adds up to several pixels.
marker_is() {
  convert "$shots/$1.png" -crop "1x25+$marker_x+$(($5 - 12))" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v r="$2" -v g="$3" -v b="$4" '
      function off(x, y) { return x > y + 8 || y > x + 8 }
      !off($1, r) && !off($2, g) && !off($3, b) { found = 1 }
      END { exit !found }'
}

# The first and last row of the top 300 px of the marker column in a colour, or nothing.
rows_in_colour() {
  convert "$shots/$1.png" -crop "1x300+$marker_x+0" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v r="$2" -v g="$3" -v b="$4" '
      function off(x, y) { return x > y + 8 || y > x + 8 }
      !off($1, r) && !off($2, g) && !off($3, b) { if (first == "") first = NR - 1; last = NR - 1 }
      END { if (first != "") print first, last }'
}

# find_entries NAME: waits until the page has painted Tempo as the active tool in screenshot NAME, and
# sets tempo_y, harmony_y (the middles of their entries) and entry_pitch from where its tint is.
find_entries() {
  local rows="" top bottom
  tempo_marker() { shoot "$1" && rows=$(rows_in_colour "$1" "${saffron[@]}") && [[ -n $rows ]]; }
  wait_for 60 tempo_marker "$1" || fail "the Tempo entry never showed as active (see $shots/$1.png)"
  read -r top bottom <<<"$rows"
  tempo_y=$(((top + bottom) / 2))
  # An entry is the bar plus 8 px above and below it, a 1 px border on each side, and a 6 px gap.
  entry_pitch=$((bottom - top + 1 + 16 + 2 + 6))
  harmony_y=$((tempo_y + 6 * entry_pitch))
}

# --- the page's saved record --------------------------------------------------------------------------
# WebKit keeps local storage in SQLite, each value as UTF-16; the page's record is ASCII JSON.
saved_store() { echo "$XDG_DATA_HOME/orlenna-calculator/localstorage/orlenna_app_0.localstorage"; }

saved_record() {
  local hex store
  store=$(saved_store)
  [[ -f $store ]] || return 1
  hex=$(sqlite3 -readonly "$store" "select hex(value) from ItemTable where key = 'orlenna'" 2>/dev/null) || return 1
  [[ -n $hex ]] || return 1
  printf '%b' "$(sed 's/\(..\)00/\\x\1/g' <<<"$hex")"
}

# write_saved_record FILE: the text of FILE becomes the page's record. Only while the program is not running.
write_saved_record() {
  iconv -f UTF-8 -t UTF-16LE "$1" >"$work/record.utf16"
  sqlite3 "$(saved_store)" "update ItemTable set value = readfile('$work/record.utf16') where key = 'orlenna'"
}


start_program() {
  "$program" 2>"$work/host.err" &
  host_pid=$!
  # Whatever shows before the page has painted must be the page's background, never white.
  first_frame() {
    window=$(xdotool search --onlyvisible --name '^Orlenna Calculator$' | head -1)
    [[ -n $window ]] && shoot first-frame
  }
  wait_for 60 first_frame || fail "no window came up"
  near 242 235 219 "$(pixel first-frame 246 12)" 14 ||
    fail "the first frame is $(pixel first-frame 246 12), not the page's background (see $shots/first-frame.png)"
  loaded_or_gone() { grep -q "load finished" "$work/host.err" || ! kill -0 "$host_pid" 2>/dev/null; }
  wait_for 60 loaded_or_gone || fail "the page never finished loading"
  kill -0 "$host_pid" 2>/dev/null || fail "the program ended before its page loaded"
  window=$(xdotool search --onlyvisible --name '^Orlenna Calculator$' | head -1)
  [[ -n $window ]] || fail "no visible window titled Orlenna Calculator"
}

stop_program() {
  kill -TERM "$host_pid"
  local status=0
  wait "$host_pid" || status=$?
  host_pid=""
  ((status == 0)) || fail "the program exited with status $status when asked to close"
}


# --- dragging a file in from another program --------------------------------------------------------
# `drag_source` (the test helper program) must be set. The source window stands at the screen's right
# edge, outside the program's window, like a file manager beside it.

source_up() { source_window=$(xdotool search --onlyvisible --name '^drag source$' | head -1) && [[ -n $source_window ]]; }

# open_drag_source FILE...: shows a window offering the files, together, for dragging.
open_drag_source() {
  "$drag_source" "$@" &
  drag_pid=$!
  source_window=""
  wait_for 30 source_up || fail "the drag source never showed"
  xdotool windowmove "$source_window" 1280 100
}

# drag_to X Y: picks the file up in the source window and lets go at X Y, moving in steps as a hand would.
drag_to() {
  local x
  xdotool mousemove 1330 150 mousedown 1
  sleep 0.3
  for x in 1320 1300 1250 1150 1000 850; do xdotool mousemove "$x" "$2"; sleep 0.2; done
  # On across the window in steps, and the last ones over the target itself: the web view must see the
  # drag move over the target before the drop, or the drop goes nowhere.
  for ((x = 650; x > $1 + 150; x -= 200)); do xdotool mousemove "$x" "$2"; sleep 0.2; done
  for x in $(($1 + 50)) "$1"; do xdotool mousemove "$x" "$2"; sleep 0.2; done
  sleep 1  # the web view asks the source for the data before it takes the drop
  xdotool mouseup 1
}

close_drag_source() {
  kill "$drag_pid"
  wait "$drag_pid" 2>/dev/null || true
}
