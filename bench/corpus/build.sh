#!/usr/bin/env bash
# Builds the development corpus of the tempo detector (958 pieces, 18 hours of audio
# with known tempo) into DIR, by default ~/.cache/orlenna-corpus-v6 (the number is the
# recipe's version, RECIPE in build.py). Installs what it needs from Debian first.
# Reproducible: the same recipe gives the same bytes on the same machine, the manifest holds
# every file's SHA-256, and the manifest's own hash is printed at the end. Another machine may
# give other bytes (two machines have given two hashes for recipe 4, and two for recipe 6),
# from its processor or from Debian's updates to the renderers and encoders; the notes and
# tempi come from the recipe alone. Pieces already rendered are kept, so an interrupted run
# goes on where it stopped. Renders at low priority with two processes: it is background work
# on a shared machine (13 to 36 minutes on two cores: recipe 4 took 22 to 26, recipe 5 36
# beside other work, recipe 6 13 on an idle machine, installing its packages included).
#   bench/corpus/build.sh [DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/orlenna-corpus-v6}"

packages=(python3 python3-numpy sox libsox-fmt-mp3 fluidsynth fluid-soundfont-gm timgm6mb-soundfont
  musescore-general-soundfont-small timidity freepats abcmidi gstreamer1.0-tools gstreamer1.0-libav
  gstreamer1.0-plugins-good)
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
# Debian's own python3, which has python3-numpy (another python3 may come first on PATH).
nice -n 10 /usr/bin/python3 "$here/build.py" "$dir" --jobs 2
echo "corpus: $dir ($(wc -l < "$dir/manifest.jsonl") pieces, manifest sha256 $(sha256sum < "$dir/manifest.jsonl" | cut -c1-16))"
