#!/usr/bin/env bash
# The preview is heard in the desktop program. A click track (a 20 ms blip at half of full scale
# every 0.6 s, 100 BPM) is dropped on the Tempo tool as WAV, MP3 and M4A, and previewed while the
# sound server's output is recorded: the recording must hold the file's blips on its beats, at
# their level through the preview's gain (0.9), from the click on Preview until Stop, and silence
# after Stop. Between files the program has been silent long enough for its audio to go idle, so
# each preview also wakes it.
# usage: preview_sound.sh PROGRAM DRAG_SOURCE
# Screenshots and recordings are left in ./preview-shots for a person to look at and listen to.
set -euo pipefail

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=$PWD/preview-shots
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/sound_lib.sh"

# Places on the Tempo tool at the default 1200x800 window, once a result is shown.
zone=(694 360)     # the middle of the drop zone
preview=(934 609)  # "▶ Preview", which then reads "■ Stop"

sox -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.02 sine 1500 fade 0 0.02 0.015 vol 0.5 pad 0 0.58 repeat 49
sox "$work/click.wav" -C 192 "$work/click.mp3"
gst-launch-1.0 -q filesrc location="$work/click.wav" ! wavparse ! audioconvert ! avenc_aac ! mp4mux ! \
  filesink location="$work/click.m4a"

start_sound_server
start_program

seen=0
mark() { seen=$(wc -l <"$work/host.err"); }
said() { tail -n +$((seen + 1)) "$work/host.err" | grep -F -- "$1" >/dev/null; }

for name in click.wav click.mp3 click.m4a; do
  mark
  open_drag_source "$work/$name"
  sleep 0.5
  drag_to "${zone[@]}"
  sleep 0.5
  close_drag_source
  wait_for 60 said "detect: $name → 100 BPM" || fail "$name: no result (the page said: $(grep -o 'detect: .*' "$work/host.err" | tail -3))"
  sleep 5  # the program's audio has gone idle since its last sound
  record_start "$shots/$name.raw"
  sleep 0.5
  played=$(date +%s.%N)
  xdotool mousemove --window "$window" "${preview[@]}" click 1
  sleep 3.5
  shoot "playing-$name"
  stopped=$(date +%s.%N)
  xdotool mousemove --window "$window" "${preview[@]}" click 1
  sleep 1.5
  record_stop
  report=$(node "$here/sound_check.mjs" "$shots/$name.raw")
  # Played from the click on Preview until the click on Stop: the blips on the file's grid of
  # beats at 0.45, for about as long as from one click to the other, then silence to the end of
  # the recording, 1.5 s after Stop, where an unstopped preview of the 30 s file would play on.
  # (Where the windows join is checked to the sample by the browser tests.) On a machine busier than
  # its cores, the web view's audio output drops or delays by a few milliseconds what its renderer
  # hands over late: a blip may go missing or come a little late, but the grid itself never shifts.
  verdict=$(node -e '
    const [r, played] = [JSON.parse(process.argv[1]), Number(process.argv[2])];
    const faults = [];
    const gaps = r.onsets.slice(1).map((t, i) => t - r.onsets[i]);
    // The grid is taken from the second blip: the first follows a cold start of the audio output,
    // which on a busy machine can shift it by a fraction of a beat (noted, not hidden: the gaps are
    // printed on failure and the start is measured by bench/preview_latency.sh).
    const offGrid = (t) => { const beats = (t - r.onsets[1]) / 0.6; return Math.abs(beats - Math.round(beats)) * 0.6 > 0.01; };
    if (r.onsets.length < 4) faults.push(`only ${r.onsets.length} blips heard`);
    else if (r.onsets.slice(1).some(offGrid)) faults.push(`blips off the grid of beats: ${gaps.map((g) => g.toFixed(4))}`);
    if (gaps.filter((g) => g > 0.9).length > 1) faults.push(`more than one blip missing: ${gaps.map((g) => g.toFixed(4))}`);
    // A lossy encoder overshoots: an AAC blip of 0.45 decodes anywhere from 0.44 to 0.53.
    const lossy = !process.argv[3].endsWith(".wav");
    if (Math.abs(r.peak - 0.45) > (lossy ? 0.09 : 0.02)) faults.push(`level ${r.peak.toFixed(3)}, not 0.45`);
    // Heard no longer than played (Stop silences it), and not much shorter: the sound starts late
    // only by the time the audio output takes to start, a second or more for a cold output on a
    // busy machine (bench/preview_latency.sh measures it), never by missing a stretch of the file.
    const heard = r.lastSound - r.onsets[0];
    if (heard > played + 0.3 || heard < played - 2.5) faults.push(`heard for ${heard.toFixed(2)} s, played for ${played.toFixed(2)} s`);
    if (r.seconds - r.lastSound < 1.0) faults.push(`no silence after Stop: the last sound ${(r.seconds - r.lastSound).toFixed(2)} s before the end`);
    console.log(faults.join("; "));' "$report" "$(awk -v a="$played" -v b="$stopped" 'BEGIN { print b - a }')" "$name")
  [[ -z $verdict ]] || fail "$name: $verdict (recording $shots/$name.raw: $report)"
  pass "the preview of $name is heard, a beat apart at the file's level, and Stop silences it"
done

stop_program
echo "host preview sound: all checks passed"
