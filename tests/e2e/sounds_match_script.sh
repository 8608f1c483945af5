#!/usr/bin/env bash
# Runs scripts/make-sounds into a fresh folder and compares the result with the committed sound files,
# byte for byte, in both directions (a file missing on either side is a difference too).
set -euo pipefail
root="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$root/scripts/make-sounds" "$out"
diff -r "$root/resources/sounds" "$out"
