#!/usr/bin/env bash
# Engraves the MuseScore 3 recognition fixtures: every tests/recognition/data/musescore/*.mscx
# becomes <name>.tif (its pages as 300-dpi CCITT Group 4 TIFF) and <name>.mid (what the notes
# are). The outputs are committed, so the tests and CI never need MuseScore; run this after
# changing a fixture (or adding one) and commit what it writes.
#   usage: bash scripts/make-musescore-fixtures.sh [name...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/tests/recognition/data/musescore"

if ! command -v mscore3 > /dev/null 2>&1 || ! command -v gs > /dev/null 2>&1; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends musescore3 ghostscript
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# MuseScore keeps its settings in a home of its own, never the user's
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

if [ $# -gt 0 ]; then names=("$@"); else
  names=()
  for f in "$dir"/*.mscx; do names+=("$(basename "$f" .mscx)"); done
fi

for name in "${names[@]}"; do
  src="$dir/$name.mscx"
  [ -f "$src" ] || { echo "no fixture $src" >&2; exit 1; }
  echo "engraving $name"
  # -f: the fixtures are written in the 3.02 format, which MuseScore 3 reads when forced
  mscore3 -f -o "$work/$name.pdf" "$src" > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  mscore3 -f -o "$dir/$name.mid" "$src" > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -sOutputFile="$dir/$name.tif" "$work/$name.pdf"
done
