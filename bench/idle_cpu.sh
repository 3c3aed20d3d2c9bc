#!/usr/bin/env bash
# CPU the desktop program uses while nothing happens, before and after its first sound: each of
# its processes (window, web and network) over 10 s of idling right after start, then after a
# metronome has played for 2 s and stopped and the program has had time to settle (IDLE seconds,
# default 10), and once more 30 s later. Under Xvfb with a sound server of its own, so that the
# sound has somewhere to go, as on a desktop. A measurement, not a test.
# usage: bench/idle_cpu.sh [PROGRAM] [IDLE]   (PROGRAM defaults to build/orlenna-calculator)
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
program=$(realpath "${1:-$root/build/orlenna-calculator}")
settle=${2:-10}
shots=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-idle-bench.XXXXXX")
source "$root/tests/host/lib.sh"
source "$root/tests/host/sound_lib.sh"
source "$root/bench/host_files.sh"
trap 'stop_sound_server; cleanup; rm -rf "$shots"' EXIT

rhythm_entry=(115 172)  # the sidebar's Rhythm entry
play=(977 463)          # Rhythm's "▶ Play" at 1200x800

# CPU milliseconds of each process over 10 s.
ten_seconds() {
  local before after
  before=$(ticks_of "$@")
  sleep 10
  after=$(ticks_of "$@")
  join <(echo "$before") <(echo "$after") | awk '{ms = ($5 - $3) * 10; total += ms; printf "%s %d ms, ", $2, ms} END {printf "all %d ms", total}'
}

start_sound_server
start_program
sleep 5  # the page has settled after loading
pids=("$host_pid" $(tree_pids "$host_pid"))
echo "load: $(uptime)"
echo "$(basename "$program"), idle before any sound, per 10 s: $(ten_seconds "${pids[@]}")"
xdotool mousemove --window "$window" "${rhythm_entry[@]}" click 1
sleep 1
xdotool mousemove --window "$window" "${play[@]}" click 1
sleep 2
xdotool mousemove --window "$window" "${play[@]}" click 1
sleep "$settle"
pids=("$host_pid" $(tree_pids "$host_pid"))
echo "$(basename "$program"), idle ${settle} s after the first sound, per 10 s: $(ten_seconds "${pids[@]}")"
sleep 20
echo "$(basename "$program"), idle $((settle + 30)) s after the first sound, per 10 s: $(ten_seconds "${pids[@]}")"
echo "load: $(uptime)"
stop_program
