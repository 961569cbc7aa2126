#!/usr/bin/env bash
# Configures and builds one build tree.  usage: build.sh <release|test|tsan> [ninja targets...]
# tsan: ThreadSanitizer build of the thread tests (build only target test_threads_tsan).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"; shift || true
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
case "$kind" in
  release) dir="$root/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DLYRANO_TESTS=OFF -DLYRANO_BENCH=ON -DLYRANO_PCH=OFF) ;;
  test)    dir="$root/build/test";    flags=(-DCMAKE_BUILD_TYPE=Debug -DLYRANO_SANITIZE=ON -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF) ;;
  tsan)    dir="$root/build/tsan";    flags=(-DCMAKE_BUILD_TYPE=Debug -DLYRANO_TSAN=ON -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF) ;;
  *) echo "usage: build.sh <release|test|tsan> [targets]" >&2; exit 2 ;;
esac
# configured every time, so a tree made with other flags takes these
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -- "$@"
