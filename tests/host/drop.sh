#!/usr/bin/env bash
# A sound file dragged in from another program onto the Tempo tool's drop zone is analysed, and
# "Use this BPM" then sets the tempo the program saves; a file dropped beside the zone changes nothing;
# the waveform is drawn again when the Tempo tool comes back after another tool.
# usage: drop.sh PROGRAM DRAG_SOURCE
# Screenshots are left in ./drop-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/drop-shots
source "$(dirname "$0")/lib.sh"

# Places on the Tempo tool at the default 1200x800 window, which sits at the screen's top left.
zone=(694 360)         # the middle of the drop zone
use_button=(1100 528)  # "Use this BPM" (its right padding), once a result is shown
beside=(700 60)        # the section's title, beside every panel
use_colour=(120 102 153)
detect_panel=868x330+260+272
pitch_entry=(115 290)  # sidebar entries
tempo_entry=(115 111)
wave_row=830x1+279+443  # the middle row of the waveform canvas, once a result is shown

# Click tracks at a known tempo: a 20 ms blip every beat.
click_track() {  # FILE BPM SECONDS
  local period beats
  period=$(awk -v bpm="$2" 'BEGIN { printf "%.6f", 60 / bpm - 0.02 }')
  beats=$(awk -v bpm="$2" -v s="$3" 'BEGIN { printf "%d", s * bpm / 60 - 1 }')
  sox -n -r 44100 -c 2 -b 16 "$1" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 "$period" repeat "$beats"
}

# Drags FILE from a stand-in file manager at the screen's right edge and lets go at X Y.
drag_file_to() {
  open_drag_source "$1"
  sleep 0.5
  drag_to "$2" "$3"
  sleep 0.5
  close_drag_source
}

# The tempo the page saved.
saved_bpm() { saved_record | sed -n 's/.*"bpm":\([0-9.]*\).*/\1/p'; }

click_track "$work/click-100.wav" 100 30
click_track "$work/click-150.wav" 150 30

start_program
drag_file_to "$work/click-100.wav" "${zone[@]}"
result_shown() { shoot result && near "${use_colour[@]}" "$(pixel result "${use_button[@]}")" 10; }
wait_for 60 result_shown || fail "no result after the drop on the zone (see $shots/result.png)"
xdotool mousemove --window "$window" "${use_button[@]}" click 1
xdotool mousemove --window "$window" "${beside[@]}"  # off the button, so that it shows unhovered
sleep 1.5  # "Applied" shows on the button for 900 ms
shoot before-beside
pass "a file dropped on the drop zone is analysed"

drag_file_to "$work/click-150.wav" "${beside[@]}"
sleep 3  # a navigation or an analysis, were either started, would show by now
shoot after-beside
convert "$shots/before-beside.png" -crop "$detect_panel" +repage "$work/before.png"
convert "$shots/after-beside.png" -crop "$detect_panel" +repage "$work/after.png"
changed=$(compare -metric AE "$work/before.png" "$work/after.png" /dev/null 2>&1 || true)
[[ $changed == 0 ]] || fail "a file dropped beside the zone changed $changed pixels of the panel (see $shots/after-beside.png)"
pass "a file dropped beside the zone leaves the page as it was"

# Pixels of the waveform's middle row that stand out from the canvas's own background: the
# silence between clicks still draws a hairline there, so a drawn waveform marks nearly every one.
marked_pixels() {
  convert "$shots/$1.png" -crop "$wave_row" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk '{ lo = $1; if ($2 < lo) lo = $2; if ($3 < lo) lo = $3; if (lo < 200) n++ }
      END { print n + 0 }'
}
before=$(marked_pixels after-beside)
((before > 400)) || fail "the waveform shows only $before marked pixels in its middle row (see $shots/after-beside.png)"
xdotool mousemove --window "$window" "${pitch_entry[@]}" click 1
sleep 1
shoot pitch
xdotool mousemove --window "$window" "${tempo_entry[@]}" click 1
xdotool mousemove --window "$window" "${beside[@]}"
sleep 1
shoot back-to-tempo
after=$(marked_pixels back-to-tempo)
((after > 400)) || fail "after Pitch and back the waveform shows only $after marked pixels in its middle row, before $before (see $shots/back-to-tempo.png)"
pass "the waveform is drawn again when the Tempo tool is shown again ($after of 830 pixels marked)"

stop_program
# The web view's storage process may still be writing when the window has gone.
bpm=""
bpm_saved() { bpm=$(saved_bpm) && [[ -n $bpm ]]; }
wait_for 20 bpm_saved || true
[[ $bpm == 100 ]] || fail "the tempo saved after \"Use this BPM\" is '$bpm', not 100"
pass "\"Use this BPM\" set the detected 100 BPM"
echo "host drop: all checks passed"
