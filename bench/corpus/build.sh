#!/usr/bin/env bash
# Builds the development corpus of the tempo detector (about 170 pieces, 3.4 hours of audio
# with known tempo) into DIR, by default ~/.cache/orlenna-corpus. Installs what it needs from
# Debian first. Reproducible; pieces already rendered are kept, so a second run is quick.
#   bench/corpus/build.sh [DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/orlenna-corpus}"

packages=(fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont-small abcmidi sox python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

mkdir -p "$dir"
# Rendering is kept at a low priority: it is background work on a shared machine.
nice -n 10 python3 "$here/build.py" "$dir"
echo "corpus: $dir ($(wc -l < "$dir/manifest.jsonl") pieces)"
