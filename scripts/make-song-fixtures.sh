#!/usr/bin/env bash
# Renders a few pages of the real songs of ../shared/data/lieder-dev (MuseScore 3 files, CC0) as
# committed test fixtures: tests/recognition/data/songs/<song>-p<page>.tif is the page as a
# 300-dpi CCITT Group 4 TIFF, <song>-p<page>.svg the staff lines MuseScore drew on it (the
# "StaffLines" polylines of its SVG drawing of the page, 360 units per inch). The outputs are
# committed, so the tests need neither MuseScore nor the songs; run this after changing the list.
#   usage: bash scripts/make-song-fixtures.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
songs="${LYRANO_LIEDER_DIR:-$root/../../shared/data/lieder-dev}"
[ -d "$songs" ] || songs="$root/../shared/data/lieder-dev"
[ -d "$songs" ] || { echo "the lieder-dev songs are not there (set LYRANO_LIEDER_DIR)" >&2; exit 1; }
out="$root/tests/recognition/data/songs"
mkdir -p "$out"

# song file (without .mscx) and page (1 first)
pages=(
  "02-Chausson-3_Lassitude 2"
  "08-Gabriel-Only 2"
  "19-Webern-5_Ihr_tratet_zu_dem_Herde 1"
  "22-Reichardt-3b_Geistliches_Lied_4part 1"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

for entry in "${pages[@]}"; do
  read -r song page <<< "$entry"
  name="$(echo "$song" | cut -d- -f1,2)-p$page"
  echo "rendering $song page $page as $name"
  printf '[{"in": "%s", "out": ["%s", "%s"]}]\n' "$songs/$song.mscx" "$work/$song.pdf" "$work/$song.svg" > "$work/job.json"
  timeout 300 mscore3 -f -j "$work/job.json" > "$work/mscore.log" 2>&1
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -dFirstPage="$page" -dLastPage="$page" \
     -sOutputFile="$out/$name.tif" "$work/$song.pdf"
  { echo '<svg xmlns="http://www.w3.org/2000/svg">'
    grep -o '<polyline class="StaffLines"[^>]*>' "$work/$song-$page.svg"
    echo '</svg>'; } > "$out/$name.svg"
done
