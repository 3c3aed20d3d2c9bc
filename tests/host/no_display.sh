#!/usr/bin/env bash
# Without a display the program cannot start: it must say so on stderr and exit non-zero.
# --version and --help need no display: they answer on stdout and exit 0.
set -uo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
without_display() { env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@"; }

errors=$(without_display 2>&1 >/dev/null)
status=$?
((status != 0)) || fail "exited 0 without a display"
grep -q "^error while running Orlenna Calculator: ." <<<"$errors" || fail "unexpected message: $errors"
echo "ok: exit status $status, message: $errors"

version=$(without_display --version) || fail "--version exited with status $?"
[[ $(head -1 <<<"$version") =~ ^orlenna-calculator\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version begins '$(head -1 <<<"$version")'"
echo "ok: --version: $(head -1 <<<"$version")"

help=$(without_display --help) || fail "--help exited with status $?"
grep -q "^Usage: orlenna-calculator " <<<"$help" || fail "no usage line in --help: $help"
grep -q "^ *--version " <<<"$help" || fail "--help does not list --version: $help"
echo "ok: --help starts '$(head -1 <<<"$help")'"

without_display --no-such-option >/dev/null 2>&1
status=$?
((status == 2)) || fail "an unknown option exited with status $status, not 2"
echo "ok: an unknown option is a usage error"
