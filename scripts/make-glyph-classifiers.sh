#!/usr/bin/env bash
# Trains the tables of the grace-note and jump-sign classifiers from pages engraved with
# LilyPond and MuseScore 3 (sources written by tools/glyph-classifiers/pages.py) at several staff
# sizes and resolutions, and writes them to resources/recognition/glyph-classifiers.bin with the trainer in
# tools/glyph-classifiers (built in build/glyph-classifiers). The grace pages are rendered in colour
# (their grace notes red) and the trainer takes them through the recogniser's own stages to cut the
# pictures its grace-note test cuts. The pages of two staff sizes are kept apart and only tested on;
# the accuracy on them must reach 95 % per class and the figures of
# tools/glyph-classifiers/accuracy-baseline.txt. The pages are not kept. With --keep-jump only the
# grace-note table is trained: the jump-sign table of the file and its figures stay as they are.
# usage: make-glyph-classifiers.sh [--update-baseline] [--sheets DIR] [--keep-jump]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build/glyph-classifiers"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRANO_GLYPH_CLASSIFIERS=ON \
    -DLYRANO_TESTS=OFF -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF
fi
cmake --build "$dir" --target lyrano_glyph_classifiers -- -j2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
keep=0
for a in "$@"; do [ "$a" = --keep-jump ] && keep=1; done
python3 "$root/tools/glyph-classifiers/pages.py" "$work"
manifest="$work/manifest.txt"
: > "$manifest"
# PAGE.pdf at R dots per inch: bilevel for the jump signs, in colour for the grace notes
render() {
  local kind="$1" pdf="$2" out="$3" r="$4"
  if [ "$kind" = grace ]; then
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r"$r" -sOutputFile="$out.ppm" "$pdf"
  else
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r"$r" -sOutputFile="$out.tif" "$pdf"
  fi
}
for src in "$work"/*.ly; do
  name="$(basename "$src" .ly)"          # grace-1-20, jump-S-14
  kind="${name%%-*}"; rest="${name#*-}"; label="${rest%%-*}"; size="${rest#*-}"
  [ "$kind" = jump ] && [ "$keep" = 1 ] && continue
  (cd "$work" && lilypond -s -dno-point-and-click -o "$work/$name" "$src" 2> /dev/null)
  case "$size" in
    18|26) split=test; resolutions="250 300" ;;
    *) split=train; resolutions="200 300 400" ;;
  esac
  for r in $resolutions; do
    render "$kind" "$work/$name.pdf" "$work/$name-$r" "$r"
    space="$(python3 -c "print($size / 4 * $r / 72)")"
    ext=tif; [ "$kind" = grace ] && ext=ppm
    echo "$kind $label $split $space $r $work/$name-$r.$ext" >> "$manifest"
  done
done
# MuseScore keeps its settings in a home of its own, never the user's
home="$work/home"
mkdir -p "$home"
for src in "$work"/*.musicxml; do
  name="$(basename "$src" .musicxml)"    # msgrace-1-70: staff height 7.0 mm
  kind="${name%%-*}"; rest="${name#*-}"; label="${rest%%-*}"; size="${rest#*-}"
  [ "$kind" = msjump ] && [ "$keep" = 1 ] && continue
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    QT_QPA_PLATFORM=offscreen mscore3 -o "$work/$name.pdf" "$src" > "$work/$name.log" 2>&1
  case "$size" in
    60|75) split=test; resolutions="250 300" ;;
    *) split=train; resolutions="200 300 400" ;;
  esac
  for r in $resolutions; do
    render "${kind#ms}" "$work/$name.pdf" "$work/$name-$r" "$r"
    ext=tif; [ "$kind" = msgrace ] && ext=ppm
    echo "$kind $label $split 0 $r $work/$name-$r.$ext" >> "$manifest"
  done
done
mkdir -p "$root/resources/recognition"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
  XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen "$dir/bin/lyrano_glyph_classifiers" "$manifest" \
  "$root/resources/recognition/glyph-classifiers.bin" "$root/tools/glyph-classifiers/accuracy-baseline.txt" "$@"
