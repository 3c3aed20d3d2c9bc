#!/usr/bin/env bash
# Sound files dragged in from another program onto the Tempo tool's drop zone, or anywhere else on
# the window, or picked in its file chooser, are analysed by the program itself and the page shows
# the answer; "Use this BPM" then sets the tempo the program saves. Also: of ten files dropped at
# once the first is analysed, a newer drop supersedes an analysis in progress, files that are no
# files, or that vanish or are swapped for a link after the drop, fail with a message and keep the
# previous result, a file dropped on another tool brings the Tempo tool up with its result, and the
# waveform is drawn again when the Tempo tool comes back after another tool.
# usage: drop.sh PROGRAM DRAG_SOURCE
# Screenshots are left in ./drop-shots for a person to look at.
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/drop-shots
source "$(dirname "$0")/lib.sh"

# Places on the Tempo tool at the default 1200x800 window, which sits at the screen's top left.
zone=(694 360)         # the middle of the drop zone
use_button=(1100 609)  # "Use this BPM" (its right padding), once a result is shown
beside=(700 60)        # the section's title, beside every panel
use_colour=(120 102 153)
pitch_entry=(115 290)  # sidebar entries
tempo_entry=(115 111)
wave_row=830x1+279+443  # the middle row of the waveform canvas, once a result is shown

# Click tracks at a known tempo: a 20 ms blip every beat.
click_track() {  # FILE BPM SECONDS [CHANNELS]
  local period beats
  period=$(awk -v bpm="$2" 'BEGIN { printf "%.6f", 60 / bpm - 0.02 }')
  beats=$(awk -v bpm="$2" -v s="$3" 'BEGIN { printf "%d", s * bpm / 60 - 1 }')
  sox -n -r 44100 -c "${4:-2}" -b 16 "$1" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 "$period" repeat "$beats"
}

# Drags FILE (or several files, together) from a stand-in file manager at the screen's right edge and
# lets go at X Y.
drag_file_to() {  # FILE... X Y
  local files=("${@:1:$# - 2}")
  open_drag_source "${files[@]}"
  sleep 0.5
  drag_to "${@: -2:1}" "${@: -1}"
  sleep 0.5
  close_drag_source
}

# What the detector reported on the page's console, which the program echoes ("detect: …" lines),
# since the last `mark`.
seen=0
mark() { seen=$(wc -l <"$work/host.err"); }
said() { tail -n +$((seen + 1)) "$work/host.err" | grep -F -- "$1" >/dev/null; }
wait_said() {  # TEXT SECONDS WHAT
  wait_for "$2" said "$1" || fail "$3: the page never said '$1' (it said: $(grep -o "detect: .*" "$work/host.err" | tail -5))"
}
result_shown() { shoot result && near "${use_colour[@]}" "$(pixel result "${use_button[@]}")" 10; }

# The tempo the page saved.
saved_bpm() { saved_record | sed -n 's/.*"bpm":\([0-9.]*\).*/\1/p'; }

click_track "$work/click-100.wav" 100 30
click_track "$work/click-150.wav" 150 30
# Long enough that its analysis is still running while the next file is dragged in, even on an idle
# machine where the program reads it in about 20 s: 73 hours at 1 kHz, so that the file stays at
# 262 MB. Made by doubling one beat, which is quicker than sox.
long_track() {  # FILE
  local bytes
  sox -n -r 1000 -c 1 -b 8 -e unsigned -t raw "$work/beat.raw" synth 0.02 sine 300 fade 0 0.02 0.015 pad 0 0.48
  for _ in {1..19}; do cat "$work/beat.raw" "$work/beat.raw" >"$work/beats.raw" && mv "$work/beats.raw" "$work/beat.raw"; done
  bytes=$(stat -c %s "$work/beat.raw")
  le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
  # RIFF header of 8-bit mono PCM at 1 kHz, then the samples.
  printf "RIFF$(le32 $((bytes + 36)))WAVEfmt $(le32 16)\\x01\\x00\\x01\\x00$(le32 1000)$(le32 1000)\\x01\\x00\\x08\\x00data$(le32 "$bytes")" >"$1"
  cat "$work/beat.raw" >>"$1"
}
long_track "$work/long.wav"
mkdir "$work/Samples"
# The chooser opens in the program's working folder, where the name alone then picks the file.
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n" >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
export GSETTINGS_BACKEND=keyfile
cd "$work"

start_program
mark
drag_file_to "$work/click-100.wav" "${zone[@]}"
wait_said "detect: click-100.wav → 100 BPM" 60 "a file dropped on the zone"
wait_for 60 result_shown || fail "no result on screen after the drop on the zone (see $shots/result.png)"
grep -q "analysis answered" "$work/host.err" || fail "the program did not analyse the dropped file itself"
# The preview is made ready behind the result: the program opens the file for it.
wait_said "preview opened" 60 "the preview of a dropped file"
pass "a file dropped on the drop zone is analysed by the program"

# More files than the program keeps open at once: the first is analysed.
mark
many=()
for i in {0..9}; do cp "$work/click-150.wav" "$work/multi$i.wav" && many+=("$work/multi$i.wav"); done
drag_file_to "${many[@]}" "${zone[@]}"
wait_said "detect: multi0.wav → 150 BPM" 60 "ten files dropped at once"
pass "of ten files dropped at once, the first is analysed"

mark
drag_file_to "$work/Samples" "${zone[@]}"
wait_said "detect: Could not read Samples | It is a folder, not an audio file" 30 "a dropped folder"
pass "a dropped folder names itself in the failure"

# A second drop during an analysis: only the second file's result ever shows.
mark
drag_file_to "$work/long.wav" "${zone[@]}"
wait_said "detect: Analysing long.wav | reading…" 30 "a long file"
drag_file_to "$work/click-150.wav" "${zone[@]}"
wait_said "detect: click-150.wav → 150 BPM" 60 "a drop during an analysis"
sleep 25  # the first analysis, had it not been abandoned, would answer by now
! said "detect: long.wav →" || fail "the superseded long file's result was shown"
pass "a second drop during an analysis shows only the second file's result"

# Files that go, or are swapped for a link to another file, while the program reads them.
for change in delete link; do
  cp "$work/long.wav" "$work/$change.wav"
  mark
  drag_file_to "$work/$change.wav" "${zone[@]}"
  wait_said "detect: Analysing $change.wav | reading…" 30 "a file to $change"
  if [[ $change == delete ]]; then rm "$work/$change.wav"; else ln -sf "$work/click-100.wav" "$work/$change.wav"; fi
  wait_said "detect: Could not analyse $change.wav | The file is no longer there" 120 "a file that went ($change)"
  ! said "detect: $change.wav →" || fail "a result was shown for the file that went ($change)"
  # Painted a moment after the page says so: while the file was read the result waited, faded.
  wait_for 30 result_shown || fail "the previous result went with the failure ($change; see $shots/result.png)"
done
pass "a file deleted or swapped for a link after the drop fails with a message, the previous result kept"

# A file dropped anywhere else, here on another tool, brings the Tempo tool up with its result.
xdotool mousemove --window "$window" "${pitch_entry[@]}" click 1
sleep 1
mark
drag_file_to "$work/click-150.wav" "${beside[@]}"
wait_said "detect: click-150.wav → 150 BPM" 60 "a file dropped on another tool"
wait_for 30 result_shown || fail "the Tempo tool did not come up with the result (see $shots/result.png)"
shoot after-beside
pass "a file dropped on another tool is analysed on the Tempo tool, which comes up"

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


# The chooser: the program shows it and lends the chosen file like a dropped one.
mark
xdotool mousemove --window "$window" "${zone[@]}" click 1
chooser_up() { xdotool search --onlyvisible --name '^Open an audio file$' >/dev/null; }
wait_for 30 chooser_up || fail "no file chooser came up"
sleep 3  # the folder's listing loads first, or the typed name goes nowhere
xdotool type --delay 80 click-100.wav
sleep 2
xdotool key Return
chosen() { said "detect: Analysing click-100.wav"; }
if ! wait_for 20 chosen; then
  import -window root "$shots/chooser.png"
  fail "the chooser did not take the typed name (see $shots/chooser.png)"
fi
wait_said "detect: click-100.wav → 100 BPM" 60 "a chosen file"
said "analysis answered" || fail "the program did not analyse the chosen file itself"
pass "a file picked in the chooser is analysed by the program"

wait_for 60 result_shown || fail "no result on screen (see $shots/result.png)"
xdotool mousemove --window "$window" "${use_button[@]}" click 1
sleep 1.5  # "Applied" shows on the button for 900 ms
stop_program
# The web view's storage process may still be writing when the window has gone.
bpm=""
bpm_saved() { bpm=$(saved_bpm) && [[ -n $bpm ]]; }
wait_for 20 bpm_saved || true
[[ $bpm == 100 ]] || fail "the tempo saved after \"Use this BPM\" is '$bpm', not 100"
pass "\"Use this BPM\" set the detected 100 BPM"
echo "host drop: all checks passed"
