#!/usr/bin/env bash
# `make package`'s two artifacts, built for real: the Debian package with computed library
# dependencies plus the hand-listed icon font and the user units that start the packaged binary, and Kestrine.zip with only "Kestrine.app/" at its top,
# whose binary runs once unpacked.
set -euo pipefail
cmake_bin="$1" build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$cmake_bin" --build "$build" --target packages >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "packages"; }

debs=("$build"/package/kestrine_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "one Debian package in $build/package: ${debs[*]}"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libcurl4 libxdo3 fonts-material-design-icons-iconfont; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = kestrine ] || fail "package name"
dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$work/contents"
for entry in "-rwxr-xr-x ./usr/bin/kestrine" "-rw-r--r-- ./usr/share/kestrine/changelog.json" \
             "-rw-r--r-- ./usr/share/kestrine/sounds/Purr.wav" "-rw-r--r-- ./usr/share/applications/kestrine.desktop" \
             "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/kestrine.svg"; do
  grep -qxF -- "$entry" "$work/contents" || fail "the package lacks $entry"
done

for unit in kestrine.service kestrine.socket kestrine-ipv6.socket; do
  grep -qxF -- "-rw-r--r-- ./usr/lib/systemd/user/$unit" "$work/contents" || fail "the package lacks the user unit $unit"
done
# Read whole before looking into it: grep -q leaves at the first match, and tar, writing the rest of
# the file into a closed pipe, would fail the pipeline.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/kestrine.service >"$work/kestrine.service"
grep -qx "ExecStart=/usr/bin/kestrine" "$work/kestrine.service" ||
  fail "the packaged service does not start /usr/bin/kestrine"

dpkg-deb -e "$deb" "$work/control"
grep -q "systemctl --global enable kestrine.socket kestrine-ipv6.socket" "$work/control/postinst" ||
  fail "the package does not enable the user units at install"
grep -q "systemctl --global disable kestrine.socket kestrine-ipv6.socket" "$work/control/prerm" ||
  fail "the package does not disable the user units at removal"

zip="$build/package/Kestrine.zip"
[ -f "$zip" ] || fail "Kestrine.zip"
unzip -Z1 "$zip" | grep -v '^Kestrine\.app/' && fail "entries outside Kestrine.app/"
unzip -q "$zip" -d "$work/unpacked"
[ "$("$work/unpacked/Kestrine.app/bin/kestrine" --version)" = "Kestrine 1.9.12 (42)" ] || fail "the unpacked binary"
[ -f "$work/unpacked/Kestrine.app/share/kestrine/changelog.json" ] || fail "the archive's changelog"
[ -d "$work/unpacked/Kestrine.app/lib" ] && fail "the archive carries the package's user units"
echo "packages: all checks passed"
