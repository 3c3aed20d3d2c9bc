# Shared by the benchmarks that run the desktop program under Xvfb (sourced after
# tests/host/lib.sh): the files they drop on it, and what they read of its processes.

# A click track: a 20 ms blip every 0.6 s (100 BPM), 44.1 kHz stereo.
click_track() {  # FILE SECONDS
  sox -n -r 44100 -c 2 -b 16 "$1" synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.58 repeat $(($2 * 10 / 6 - 1))
}

# The file of each set, made in $work: short (30 s WAV), song (300 s WAV), mp3 and m4a (the song
# encoded), hours (3 h WAV).
declare -A files=([short]=short.wav [song]=song.wav [mp3]=song.mp3 [m4a]=song.m4a [hours]=hours.wav)
make_files() {  # SETS (comma-separated)
  local set
  for set in ${1//,/ }; do
    case $set in
      short) click_track "$work/short.wav" 30 ;;
      song) click_track "$work/song.wav" 300 ;;
      mp3) [[ -f $work/song.wav ]] || click_track "$work/song.wav" 300; sox "$work/song.wav" -C 192 "$work/song.mp3" ;;
      m4a) [[ -f $work/song.wav ]] || click_track "$work/song.wav" 300
        gst-launch-1.0 -q filesrc location="$work/song.wav" ! wavparse ! audioconvert ! avenc_aac ! mp4mux ! \
          filesink location="$work/song.m4a" ;;
      hours) click_track "$work/hours.wav" 10800 ;;
      *) echo "unknown set $set" >&2; exit 2 ;;
    esac
  done
}

# The program's processes (window, web and network processes): fixed once the page has loaded.
tree_pids() { local pid; for pid in $(pgrep -P "$1"); do echo "$pid"; tree_pids "$pid"; done; }
# Memory of those processes together, in kB: proportional set sizes, so that the libraries they
# share are counted once. One awk for all, because the sampling must not compete for the cores
# with what it measures.
pss_of() { awk '/^Pss:/ {total += $2} END {print total + 0}' $(printf '/proc/%s/smaps_rollup ' "$@") 2>/dev/null; }
# CPU ticks of each of the given processes, as "pid name ticks" lines.
ticks_of() { for pid in "$@"; do awk '{print $1, $2, $14 + $15}' "/proc/$pid/stat" 2>/dev/null; done | sort; }
