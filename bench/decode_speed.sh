#!/usr/bin/env bash
# orlenna-bpm through the streaming analysis and the decoding layer, on generated files: CPU
# seconds per minute of audio and peak resident memory, the median of RUNS runs each. With a
# second program (e.g. an older build), the same figures for it, file by file, in the same run.
# usage: bench/decode_speed.sh [PROGRAM] [REFERENCE_PROGRAM] [RUNS]
#        (defaults: build/orlenna-bpm, none, 3)
set -euo pipefail
program=$(realpath "${1:-build/orlenna-bpm}")
reference=${2:+$(realpath "$2")}
runs=${3:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-decode-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A click every 0.6 s (100 BPM), stereo 44.1 kHz, 16 bit: 300 s, and an hour of it.
sox -n -r 44100 -c 2 -b 16 "$work/300s.wav" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.58 repeat 499
sox "$work/300s.wav" "$work/1h.wav" repeat 11
gst-launch-1.0 -q filesrc location="$work/300s.wav" ! wavparse ! audioconvert ! avenc_aac \
  ! mp4mux ! filesink location="$work/300s.m4a"
# 1024 channels, 20 s at 44.1 kHz (86 MB of samples): memory must not follow the channels.
sox -n -r 44100 -c 1 -b 16 "$work/mono20.wav" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.58 repeat 33
sox "$work/mono20.wav" "$work/1024ch.wav" remix $(printf '1 %.0s' $(seq 1024))

# prints: cpu_s_per_audio_minute peak_MiB wall_s (medians), or that the program cannot read it
measure() {
  local prog=$1 file=$2 seconds=$3 cpu=() rss=() wall=()
  for ((run = 1; run <= runs; run++)); do
    if ! /usr/bin/time -f '%U %S %M %e' -o "$work/time" "$prog" "$file" >/dev/null 2>&1; then
      printf '%s' "cannot-read - -"
      return
    fi
    read -r user sys kib elapsed <"$work/time"
    cpu+=("$(awk -v u="$user" -v s="$sys" -v d="$seconds" 'BEGIN { print (u + s) * 60 / d }')")
    rss+=("$(awk -v k="$kib" 'BEGIN { print k / 1024 }')")
    wall+=("$elapsed")
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n "$(((runs + 1) / 2))p"; }
  printf '%6.3f %8.1f %7.2f' "$(median "${cpu[@]}")" "$(median "${rss[@]}")" "$(median "${wall[@]}")"
}

echo "load: $(uptime | sed 's/.*load average: //')   runs: $runs"
printf '%-12s %-10s %16s %10s %8s\n' file program "CPU s/audio min" "peak MiB" "wall s"
for entry in "300s.wav 300" "300s.m4a 300" "1h.wav 3600" "1024ch.wav 20"; do
  read -r name seconds <<<"$entry"
  printf '%-12s %-10s %16s %10s %8s\n' "$name" new $(measure "$program" "$work/$name" "$seconds")
  if [[ -n $reference ]]; then
    printf '%-12s %-10s %16s %10s %8s\n' "$name" reference $(measure "$reference" "$work/$name" "$seconds")
  fi
done
