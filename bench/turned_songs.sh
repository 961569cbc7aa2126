#!/usr/bin/env bash
# The real songs' note F1 on their pages as a scanner gives them: each song's rendered pages turned
# by a degree and speckled (lyrano_turn_pages, fixed seed), recognised by lyrano_recognize and
# scored by recognition_score.py against the same truth; four songs at a time. Prints a row a song
# (its F1 on pitch and onset, and on the written notes placed right) and the songs' overall
# precision, recall and F1 (matched, found and truth notes summed over the songs).
#
#   turned_songs.sh [--straight] BIN SONGS OUT
#
# BIN holds lyrano_recognize and lyrano_turn_pages (<build>/bin), SONGS the rendered songs
# (<build>/real-songs, a folder NN-name a song with pages.tif, truth.mid, truth.xml), OUT receives a
# folder a song (pages.tif, rec.mid, rec*.xml, rec.log, score.txt). --straight recognises the pages
# as rendered instead, for the figures to compare with. DEGREES, SPECKLE and SEED in the
# environment change the turn (default 1), the share of pixels flipped (0.01) and the seed (1).
set -uo pipefail
straight=0
if [[ "${1:-}" == "--straight" ]]; then straight=1; shift; fi
if [[ $# -ne 3 ]]; then
  echo "usage: turned_songs.sh [--straight] BIN SONGS OUT" >&2
  exit 2
fi
bin=$(realpath "$1") songs=$(realpath "$2") out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out" && out=$(realpath "$out")
export bin out here straight DEGREES="${DEGREES:-1}" SPECKLE="${SPECKLE:-0.01}" SEED="${SEED:-1}"

one() {
  local song=$1 name d
  name=$(basename "$song")
  d=$out/${name:0:2}
  rm -rf "$d" && mkdir -p "$d"
  if [[ $straight == 1 ]]; then
    cp "$song/pages.tif" "$d/pages.tif"
  elif ! "$bin/lyrano_turn_pages" "$song/pages.tif" "$d/pages.tif" "$DEGREES" "$SPECKLE" "$SEED" 2> "$d/rec.log"; then
    echo "f1=0 (pages not turned)" > "$d/score.txt"
    return
  fi
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(mktemp -d) "$bin/lyrano_recognize" "$d/rec.mid" "$d/pages.tif" >> "$d/rec.log" 2>&1
  local found=-; [[ -f $d/rec.mid ]] && found=$d/rec.mid
  local xml=(-); compgen -G "$d/rec*.xml" > /dev/null && xml=("$d"/rec*.xml)
  python3 "$here/recognition_score.py" "$song/truth.mid" "$found" --xml "$song/truth.xml" --found-xml "${xml[@]}" \
    > "$d/score.txt"
}
export -f one

ls -d "$songs"/[0-9][0-9]-* | xargs -P 4 -I{} bash -c 'one "$1"' _ {}

python3 - "$out" "$songs" <<'PY'
import os, sys
out, songs = sys.argv[1], sys.argv[2]
total = {"matched": 0, "found": 0, "truth": 0}
print(f"{'song':<14}{'truth':>7}{'found':>7}{'f1':>8}{'placed':>8}")
for name in sorted(os.listdir(songs)):
    path = os.path.join(out, name[:2], "score.txt")
    if not name[:2].isdigit() or not os.path.exists(path):
        continue
    words = dict(w.split("=", 1) for w in open(path).read().split() if "=" in w)
    for k in total:
        total[k] += int(words.get(k, 0))
    placed = int(words.get("notes_placed", 0)) / max(1, int(words.get("notes_truth", 0)))
    print(f"{name[:12]:<14}{words.get('truth', '-'):>7}{words.get('found', '-'):>7}"
          f"{float(words.get('f1', 0)):>8.3f}{placed:>8.3f}")
p = total["matched"] / total["found"] if total["found"] else 0.0
r = total["matched"] / total["truth"] if total["truth"] else 0.0
f = 2 * p * r / (p + r) if p + r else 0.0
print(f"overall precision={p:.4f} recall={r:.4f} f1={f:.4f}")
PY
