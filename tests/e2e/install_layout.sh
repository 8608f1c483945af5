#!/usr/bin/env bash
# `cmake --install` into a temporary prefix lays out the tree the installed program reads: the binary,
# its resources under share/kestrine (where BundledResources looks), a valid desktop entry with our
# icon, and the user units whose service starts the binary of this very prefix.
set -euo pipefail
cmake_bin="$1" build="$2" source="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix="$work/prefix"
"$cmake_bin" --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/kestrine" ] || fail "bin/kestrine"
[ "$("$prefix/bin/kestrine" --version)" = "Kestrine 1.9.12 (42)" ] || fail "the installed binary's --version"
cmp -s "$source/resources/changelog.json" "$prefix/share/kestrine/changelog.json" || fail "changelog"
for sound in "$source"/resources/sounds/*.wav; do
  cmp -s "$sound" "$prefix/share/kestrine/sounds/$(basename "$sound")" || fail "sound $(basename "$sound")"
done
desktop-file-validate "$prefix/share/applications/kestrine.desktop" || fail "desktop entry"
grep -qx "Icon=kestrine" "$prefix/share/applications/kestrine.desktop" || fail "desktop entry's icon"
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/kestrine.svg" || fail "icon"
units="$prefix/lib/systemd/user"
grep -qx "ExecStart=$prefix/bin/kestrine" "$units/kestrine.service" || fail "the service's ExecStart: $(grep ExecStart "$units/kestrine.service")"
grep -qx "ListenStream=127.0.0.1:19485" "$units/kestrine.socket" || fail "the IPv4 socket"
grep -qx "ListenStream=\[::1\]:19485" "$units/kestrine-ipv6.socket" || fail "the IPv6 socket"
echo "install layout: all checks passed"
