# A sound server of the test's own, with a null sink whose monitor can be recorded: what the
# program plays is recorded as it is heard. Sourced after lib.sh, whose clean-up it extends.

pulse_pid="" record_pid=""

start_sound_server() {
  mkdir -m 700 -p "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
  # Real-time scheduling where it is allowed (as root, or with rtkit): what is recorded is then
  # what was played, even on a busy machine.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --realtime=yes --high-priority=yes --log-target=file:"$work/pulse.log" \
    -L "module-null-sink sink_name=out rate=44100 channels=2" \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" &
  pulse_pid=$!
  export PULSE_SERVER=unix:$work/pulse.sock
  wait_for 20 pactl info >/dev/null 2>&1 || fail "no sound server: $(cat "$work/pulse.log" 2>/dev/null)"
}

stop_sound_server() {
  if [[ -n $record_pid ]]; then kill "$record_pid" 2>/dev/null || true; fi
  if [[ -n $pulse_pid ]]; then kill "$pulse_pid" 2>/dev/null || true; fi
  pulse_pid="" record_pid=""
}
trap 'stop_sound_server; cleanup' EXIT

# record_start FILE: records the sink's output into FILE, 32-bit float mono at 44.1 kHz, until
# record_stop. Where in the recording a moment of the wall clock falls is not known to better
# than a second or so (the sound server may hand over some of what it played before), so tests
# compare lengths of time in it, not moments.
record_start() {
  parec --device=out.monitor --format=float32le --rate=44100 --channels=1 --raw --latency-msec=10 >"$1" &
  record_pid=$!
  wait_for 10 test -s "$1" || fail "the recording never started"
}

record_stop() {
  kill "$record_pid" 2>/dev/null || true
  wait "$record_pid" 2>/dev/null || true
  record_pid=""
}
