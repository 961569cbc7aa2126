#!/usr/bin/env bash
# Trains the text reader's tables from characters drawn in the fonts music is printed in and
# writes them to resources/recognition/text-tables.bin, with the trainer in tools/text-tables
# (built in build/text-tables). It prints the accuracy on drawings it did not train on.
# usage: make-text-tables.sh [more options of the trainer]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build/text-tables"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRANO_TEXT_TABLES=ON \
    -DLYRANO_TESTS=OFF -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF
fi
cmake --build "$dir" --target lyrano_text_tables -- -j3
mkdir -p "$root/resources/recognition"
# a private home, so that nothing touches the user's settings
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
  XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen "$dir/bin/lyrano_text_tables" \
  "$root/resources/recognition/text-tables.bin" "$@"
