#!/usr/bin/env bash
# Without a display the program cannot start: it must say so on stderr and exit non-zero.
set -uo pipefail
program=$1
errors=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1 >/dev/null)
status=$?
if ((status == 0)); then echo "FAIL: exited 0 without a display" >&2; exit 1; fi
if ! grep -q "^error while running Orlenna Calculator: ." <<<"$errors"; then
  echo "FAIL: unexpected message: $errors" >&2
  exit 1
fi
echo "ok: exit status $status, message: $errors"
