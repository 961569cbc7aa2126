#!/usr/bin/env bash
# Engraves the LilyPond recognition fixtures: every tests/recognition/data/lily/*.ly becomes
# <name>.tif (its pages as 300-dpi CCITT Group 4 TIFF) and <name>.mid (what the notes are).
# The outputs are committed, so the tests and CI never need LilyPond; run this after changing a
# fixture (or adding one) and commit what it writes.
#   usage: bash scripts/make-lily-fixtures.sh [name...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/tests/recognition/data/lily"

# LilyPond from Debian, without the recommended TeX installation.
if ! command -v lilypond > /dev/null 2>&1; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends lilypond ghostscript
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ $# -gt 0 ]; then names=("$@"); else
  names=()
  for f in "$dir"/*.ly; do names+=("$(basename "$f" .ly)"); done
fi

for name in "${names[@]}"; do
  src="$dir/$name.ly"
  [ -f "$src" ] || { echo "no fixture $src" >&2; exit 1; }
  echo "engraving $name"
  (cd "$work" && lilypond -s -dno-point-and-click -I "$dir" -o "$work/$name" "$src")
  # LilyPond writes .midi; the fixture keeps the usual extension
  mv "$work/$name.midi" "$dir/$name.mid"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -sOutputFile="$dir/$name.tif" "$work/$name.pdf"
done
