#!/usr/bin/env bash
# What `cmake --install` puts on a system, checked in a temporary prefix: both programs, the desktop
# entry and AppStream record (valid), every hicolor icon at its size, the man pages, the licence, the
# changelog and the shell completion; and that every one of them, with the Windows resources, carries
# the version and the application id the build was given.
# usage: install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$(realpath "$1")
app_id=$2
version=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orlenna-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

expected=(
  bin/orlenna-calculator
  bin/orlenna-bpm
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/orlenna-bpm.1.gz
  share/man/man1/orlenna-calculator.1.gz
  share/doc/orlenna-calculator/copyright
  share/doc/orlenna-calculator/changelog.gz
  share/bash-completion/completions/orlenna-bpm
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
for f in "${expected[@]}"; do [[ -s $prefix/$f ]] || fail "$f was not installed"; done
# Nothing else: a file nobody listed here is a file nobody checked.
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
unexpected=$(comm -23 <(printf '%s\n' "$installed") <(printf '%s\n' "${expected[@]}" | sort))
[[ -z $unexpected ]] || fail "unexpected files installed: $unexpected"
for program in orlenna-calculator orlenna-bpm; do [[ -x $prefix/bin/$program ]] || fail "$program is not executable"; done
pass "${#expected[@]} files installed, nothing else"

for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ $(file -b "$png") == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$png: $(file -b "$png")"
done
pass "icons: 16 to 256 px, RGBA"

entry=$share/applications/$app_id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'Categories=AudioVideo;Audio;Music;' "$entry" || fail "categories"
# The desktop finds the window's entry by the window's class (X11) or application id (Wayland),
# which the program sets to its application id, and the icon by the entry.
grep -qx "Icon=$app_id" "$entry" || fail "the entry's icon is not $app_id: $(grep Icon= "$entry")"
grep -qx "StartupWMClass=$app_id" "$entry" || fail "the entry's window class is not $app_id"
pass "desktop entry is valid, named, iconed and matched by the application id"
metainfo=$share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >&2 || fail "appstreamcli rejects the AppStream record"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the AppStream id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the AppStream record launches another entry"
grep -q "<icon type=\"stock\">$app_id</icon>" "$metainfo" || fail "the AppStream record names another icon"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream record's release is not $version"
pass "AppStream record is valid, for $app_id $version"

# The version everywhere: both programs, the Debian changelog, the Windows resources.
for program in orlenna-calculator orlenna-bpm; do
  [[ $("$prefix/bin/$program" --version | head -1) == "$program $version" ]] ||
    fail "$program --version says '$("$prefix/bin/$program" --version | head -1)', not $version"
done
[[ $(zcat "$share/doc/orlenna-calculator/changelog.gz" | head -1) == "orlenna-calculator ($version) "* ]] ||
  fail "the changelog begins '$(zcat "$share/doc/orlenna-calculator/changelog.gz" | head -1)'"
IFS=. read -r major minor patch <<<"$version"
rc=$build/packaging/windows/orlenna-calculator.rc
for line in "FILEVERSION $major,$minor,$patch,0" "PRODUCTVERSION $major,$minor,$patch,0" \
  "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\""; do
  grep -qF "$line" "$rc" || fail "the Windows resources lack '$line'"
done
pass "version $version in both programs, the changelog and the Windows resources"

# The man pages hold the programs' own help.
# Read as text: troff writes a hyphen as \-.
bpm_page=$(zcat "$share/man/man1/orlenna-bpm.1.gz" | sed 's/\\-/-/g')
grep -q '^\.TH ORLENNA-BPM "1"' <<<"$bpm_page" || fail "orlenna-bpm.1 has no title line"
for option in --json --format --jobs --recursive --write-tag --version; do
  grep -q -- "$option" <<<"$bpm_page" || fail "orlenna-bpm.1 does not mention $option"
done
host_page=$(zcat "$share/man/man1/orlenna-calculator.1.gz" | sed 's/\\-/-/g')
grep -q '^\.TH ORLENNA-CALCULATOR "1"' <<<"$host_page" || fail "orlenna-calculator.1 has no title line"
grep -q '^\.SH DESCRIPTION' <<<"$host_page" || fail "orlenna-calculator.1 has no description"
pass "man pages generated"

# The completion offers the options and loads in a bash with or without bash-completion.
completion=$share/bash-completion/completions/orlenna-bpm
bash -n "$completion" || fail "the completion file is not valid bash"
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  offered=$(bash -c "source /usr/share/bash-completion/bash_completion; source '$completion'
    COMP_WORDS=(orlenna-bpm --js); COMP_CWORD=1; COMP_LINE='orlenna-bpm --js'; COMP_POINT=\${#COMP_LINE}
    _orlenna_bpm; printf '%s\n' \"\${COMPREPLY[@]}\"")
  [[ $offered == --json ]] || fail "completing --js offers '$offered'"
fi
pass "bash completion"

"$prefix/bin/orlenna-bpm" --help | grep -q 'Usage' || fail "the installed orlenna-bpm does not run"
pass "the installed orlenna-bpm runs"
