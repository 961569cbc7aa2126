#!/usr/bin/env bash
# The 38,400-note score written as PDF by lyrano and by MuseScore 3, side by side, whole
# processes timed from outside.
#
#   bash bench/pdf_vs_musescore.sh [RUNS]     (default 7; release build: scripts/build.sh release)
#
# lyrano: `lyrano_road pdf` (start-up, the score opened, saved as PDF, exit). MuseScore 3
# (Debian's musescore3, offscreen, its settings in a temporary folder): the same score, imported
# once from lyrano's own MusicXML export and saved as .mscz, opened and written as PDF
# (`mscore3 -o out.pdf score.mscz`). The two run in turn, one pair at a time, so that a change of
# the machine's load reaches both; the script prints each pair, the medians and the ratio
# MuseScore / lyrano (above 1: lyrano is faster), with the load average before and after.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
road="$root/build/release/bin/lyrano_road"
mscore="${MSCORE:-/usr/bin/mscore3}"
[[ -x "$road" ]] || { echo "no $road: run bash scripts/build.sh release" >&2; exit 2; }
[[ -x "$mscore" ]] || { echo "no $mscore: install musescore3" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [RUNS]" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
musescore() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen "$mscore" "$@"
}
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"

echo "preparing the score ..."
"$road" prepare "$work/score.enf" >/dev/null 2>&1
"$road" xml "$work/score.enf" "$work/score.xml" >/dev/null 2>&1
musescore -o "$work/score.mscz" "$work/score.xml" >"$work/import.log" 2>&1
[[ -s "$work/score.mscz" ]] || { echo "MuseScore did not import the score:" >&2; cat "$work/import.log" >&2; exit 1; }

# Milliseconds the command takes as a whole process; its output is dropped.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# One warm-up pair: files and libraries in the page cache for both.
elapsed "$road" pdf "$work/score.enf" "$work/lyrano.pdf" >/dev/null
elapsed musescore -o "$work/musescore.pdf" "$work/score.mscz" >/dev/null
lyrano=() musescore_ms=() ratios=()
for ((i = 1; i <= runs; ++i)); do
    a=$(elapsed "$road" pdf "$work/score.enf" "$work/lyrano.pdf")
    b=$(elapsed musescore -o "$work/musescore.pdf" "$work/score.mscz")
    lyrano+=("$a") musescore_ms+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')")
    printf 'pair %d: lyrano %5d ms   MuseScore %5d ms   ratio %s\n' "$i" "$a" "$b" "${ratios[-1]}"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
ml=$(printf '%s\n' "${lyrano[@]}" | median)
mm=$(printf '%s\n' "${musescore_ms[@]}" | median)
mr=$(printf '%s\n' "${ratios[@]}" | median)
echo "median: lyrano $ml ms, MuseScore $mm ms"
echo "MuseScore / lyrano: $(awk -v a="$ml" -v b="$mm" 'BEGIN { printf "%.2f", b / a }') (of the medians), $mr (median of the pairs)"
