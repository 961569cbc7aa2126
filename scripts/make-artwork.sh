#!/usr/bin/env bash
# Draws the button bitmaps, status-bar icons and cursors into resources/ with the generator in
# tools/artwork (built in build/artwork), and contact sheets of them into a folder for looking.
# usage: make-artwork.sh [folder of the contact sheets, default /tmp]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sheets="${1:-/tmp}"
dir="$root/build/artwork"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRANO_ARTWORK=ON \
    -DLYRANO_TESTS=OFF -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF
fi
cmake --build "$dir" --target lyrano_artwork
mkdir -p "$root/resources/bitmaps" "$root/resources/icons" "$root/resources/cursors/enfcur" "$sheets"
# a private home, so that nothing touches the user's settings
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
  XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen "$dir/bin/lyrano_artwork" "$root/resources" "$sheets"
