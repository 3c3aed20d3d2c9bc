#!/bin/sh
# help2man runs this in place of a desktop program: usage: help-of.sh PROGRAM FALLBACK_DIR --help|--version
# The program's own answer is used when it gives one without a display (so no window can open);
# otherwise the text kept in FALLBACK_DIR (help.txt, version.txt).
program=$1 fallback=$2
shift 2
case $1 in
  --help) kept=$fallback/help.txt ;;
  --version) kept=$fallback/version.txt ;;
  *) echo "help-of.sh: expected --help or --version" >&2; exit 2 ;;
esac
if answer=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" "$1" 2>/dev/null) && [ -n "$answer" ]; then
  printf '%s\n' "$answer"
else
  cat "$kept"
fi
