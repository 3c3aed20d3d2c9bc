#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, and only what is missing.
# Safe to run again and again: it does nothing when everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # native toolchain and build
  build-essential cmake ninja-build pkg-config git
  # host: GTK 3, WebKitGTK 4.1, Brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev brotli
  # web view media: Web Audio output and decoding of WAV, AIFF, FLAC, MP3, OGG, M4A
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-alsa
  gstreamer1.0-pulseaudio
  # engine, command line, tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev nlohmann-json3-dev libcli11-dev
  # the decoding layer's MP3 decoder
  libmpg123-dev
  # the decoding layer's second decoder (M4A: AAC, ALAC), and gst-launch-1.0 for its test files
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  # WebAssembly build of the engine
  clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
  # fuzzing the engine
  libclang-rt-14-dev
  # page bundling and browser tests
  nodejs npm chromium
  # a sound server with a null sink, so that host tests can record what the program plays
  pulseaudio pulseaudio-utils
  # host smoke tests under a virtual display
  xvfb xauth x11-utils xdotool imagemagick dbus-x11 dbus-daemon at-spi2-core sqlite3
  # the brand, the donation cup and other symbols drawn as emoji
  fonts-noto-color-emoji
  # redrawing the icon artwork (icons/render.sh)
  librsvg2-bin
  # tags written by orlenna-bpm
  libtag1-dev
  # installing and packaging: man pages, checks of the desktop entry and AppStream record, the .deb
  help2man desktop-file-utils appstream dpkg-dev fakeroot file bash-completion lintian
  # test fixtures and measurements
  sox libsox-fmt-all time gstreamer1.0-tools
)

missing=()
for p in "${packages[@]}"; do
  # node and npm may come from elsewhere (a newer build on PATH); do not fight it
  if [[ $p == nodejs || $p == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser-test driver needs Node.js 20 or newer (Debian 12's own nodejs is 18).
node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 20)); then
  echo "setup: Node.js $(node --version) is too old; the tests need Node.js 20 or newer on PATH" >&2
  exit 1
fi

# JavaScript tooling pinned by package-lock.json; reinstall only when the lock changed.
stamp=node_modules/.lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
