#!/usr/bin/env bash
# The Debian package: it builds, its control data names what the programs need and recommends only
# what nothing else brings, its files are the installed ones under /usr, its programs are hardened,
# lintian finds nothing to say about it, and what it holds runs: `orlenna-bpm --version`, and the
# desktop program shows its window under a virtual display and plays a dropped file's preview.
#
# By default the package is unpacked into a temporary folder rather than installed, so a test run
# never changes the machine. With ORLENNA_TEST_SYSTEM_INSTALL=1 (CI, as root, on a throw-away
# machine) it is installed with apt, run from /usr/bin, then purged, and nothing may be left behind.
# usage: deb.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$(realpath "$1")
app_id=$2
version=$3
here=$(dirname "$(realpath "$0")")
out=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/orlenna-calculator_*.deb)
[[ -f ${debs[0]} ]] || fail "no .deb in $out: $(ls "$out")"
deb=${debs[0]}
pass "package built: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orlenna-calculator ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
# Debian's description lines: the extended ones start with a space and stay under 80 characters.
long=$(dpkg-deb -f "$deb" Description | awk 'length($0) >= 80')
[[ -z $long ]] || fail "description lines of 80 characters or more: $long"
depends=$(field Depends)
recommends=$(field Recommends)
echo "  Depends: $depends"
echo "  Recommends: $recommends"
# Every library the programs link directly must come from a package in Depends.
root=$out/root
dpkg-deb -x "$deb" "$root"
names=$(sed 's/([^)]*)//g; s/[|,]/\n/g' <<<"$depends" | awk 'NF {print $1}' | sed 's/:.*//' | sort -u)
ldconfig -p >"$out/libraries"
pulled=$(for n in $names; do dpkg-query -W -f='${Depends}\n' "$n" 2>/dev/null; done |
  sed 's/([^)]*)//g; s/[|,]/\n/g' | awk 'NF {print $1}' | sed 's/:.*//' | sort -u)
for program in orlenna-calculator orlenna-bpm; do
  for lib in $(objdump -p "$root/usr/bin/$program" | awk '/NEEDED/ {print $2}'); do
    path=$(awk -v l="$lib" '$1 == l && /x86-64/ {print $NF; exit}' "$out/libraries")
    [[ -n $path ]] || fail "$program needs $lib, which this machine lacks"
    owner=$( (dpkg -S "$(realpath "$path")" || dpkg -S "$path") 2>/dev/null | sed -n '1s/:.*//p')
    [[ -n $owner ]] || fail "no package owns $path"
    # Named, or pulled in by a package that is (libtag1v5 brings libtag1v5-vanilla).
    grep -qx "$owner" <<<"$names" || grep -qx "$owner" <<<"$pulled" ||
      fail "$program needs $lib from $owner, which Depends does not bring"
  done
done
for need in libwebkit2gtk-4.1-0 libgtk-3-0 libsndfile1 libtag1v5 libc6; do
  grep -qx "$need" <<<"$names" || fail "Depends lacks $need"
done
# What the web view plays sound through comes with it; M4A's decoders and the emoji font do not.
webkit_needs=$(dpkg-query -W -f='${Depends}\n' libwebkit2gtk-4.1-0 | sed 's/([^)]*)//g; s/[|,]/\n/g' | awk 'NF {print $1}')
for need in gstreamer1.0-plugins-base gstreamer1.0-plugins-good; do
  grep -qx "$need" <<<"$webkit_needs" || fail "the web view no longer brings $need: recommend it"
done
recommended=$(sed 's/([^)]*)//g; s/[|,]/\n/g' <<<"$recommends" | awk 'NF {print $1}')
for need in gstreamer1.0-libav fonts-noto-color-emoji; do
  grep -qx "$need" <<<"$recommended" || fail "Recommends lacks $need"
done
for name in $recommended; do
  grep -qx "$name" <<<"$webkit_needs" && fail "Recommends $name, which the web view depends on already"
  [[ $(apt-cache show "$name" 2>/dev/null | sed -n 's/^Description: //p' | head -1) == *transitional* ]] &&
    fail "Recommends the transitional package $name"
done
pass "Depends covers every linked library; Recommends only M4A's decoders and the emoji font"

# The files: those of an install under /usr, owned by root, nothing outside /usr.
listing=$(dpkg-deb -c "$deb")
outside=$(awk '{print $6}' <<<"$listing" | grep -v '^\./usr/\|^\./$' || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"
owners=$(awk '{print $2}' <<<"$listing" | sort -u)
[[ $owners == root/root ]] || fail "files not owned by root: $owners"
for f in usr/bin/orlenna-calculator usr/bin/orlenna-bpm "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" usr/share/man/man1/orlenna-bpm.1.gz \
  "usr/share/icons/hicolor/48x48/apps/$app_id.png" usr/share/doc/orlenna-calculator/copyright \
  usr/share/doc/orlenna-calculator/changelog.gz; do
  [[ -e $root/$f ]] || fail "the package lacks /$f"
done
pass "files under /usr, owned by root"

# Hardened as Debian builds its own programs: position-independent, relocations read-only and bound
# at start, fortified C library calls.
for program in orlenna-calculator orlenna-bpm; do
  elf=$(readelf -hlW --dynamic --dyn-syms "$root/usr/bin/$program")
  grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not position-independent"
  grep -q GNU_RELRO <<<"$elf" || fail "$program has no read-only relocations"
  grep -q 'BIND_NOW\|FLAGS_1.*NOW' <<<"$elf" || fail "$program does not bind at start"
  grep -q '__[a-z]*_chk@' <<<"$elf" || fail "$program calls no fortified function"
done
pass "both programs are PIE, with full RELRO and fortified calls"

# Nothing for lintian to say, at every level it has, and nothing overridden.
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic,experimental --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log" >&2; fail "lintian has something to say"; }
grep -E '^[EWIPX]: ' "$out/lintian.log" >&2 && fail "lintian's remarks: see above"
pass "lintian -EvIL +pedantic: clean"

if [[ ${ORLENNA_TEST_SYSTEM_INSTALL:-} == 1 ]]; then
  dpkg -s orlenna-calculator >/dev/null 2>&1 && fail "orlenna-calculator is installed already; not touching it"
  before=$(mktemp)
  find /usr /etc -xdev 2>/dev/null | sort >"$before"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "$deb" >"$out/apt.log" 2>&1 ||
    { cat "$out/apt.log" >&2; fail "apt-get could not install the package"; }
  bin=/usr/bin
else
  bin=$root/usr/bin
fi

"$bin/orlenna-bpm" --version | grep -qx "orlenna-bpm $version" || fail "orlenna-bpm --version: $("$bin/orlenna-bpm" --version)"
[[ $("$bin/orlenna-calculator" --version | head -1) == "orlenna-calculator $version" ]] ||
  fail "orlenna-calculator --version: $("$bin/orlenna-calculator" --version | head -1)"
pass "$bin/orlenna-bpm --version: $("$bin/orlenna-bpm" --version)"

# The desktop program from the package, under Xvfb, until its page has loaded.
program=$bin/orlenna-calculator
shots=$out/shots
(
  source "$here/../host/lib.sh"
  start_program
  stop_program
  pass "$program showed its window and page"
)
# And the preview of a dropped file is heard from it: the test of the built program's preview,
# recorded from a sound server of its own, run on the packaged one.
(cd "$out" && bash "$here/../host/preview_sound.sh" "$program" "$build/tests/host/drag_source") ||
  fail "the packaged program's preview is not heard as it should be"
pass "$program: the preview is heard"

if [[ ${ORLENNA_TEST_SYSTEM_INSTALL:-} == 1 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -q orlenna-calculator >>"$out/apt.log" 2>&1 ||
    { cat "$out/apt.log" >&2; fail "apt-get could not remove the package"; }
  dpkg -s orlenna-calculator >/dev/null 2>&1 && fail "still installed after purge"
  left=$(comm -13 "$before" <(find /usr /etc -xdev 2>/dev/null | sort) | grep -i orlenna || true)
  rm -f "$before"
  [[ -z $left ]] || fail "left behind after purge: $left"
  pass "installed with apt, ran from /usr/bin, purged without a trace"
fi
echo "package: all checks passed"
