#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs it for a while.
#
#   usage: fuzz.sh <target> [seconds]        (targets: the names of fuzz/*.cpp; default 60 s)
#
# The run starts from fuzz/corpus/<target>/. Afterwards the inputs that reached new code are
# merged into that folder, and an input that made the target fail is left there too
# (crash-*, leak-*, timeout-*, oom-*), so that the test command replays it. Commit them.
# FUZZ_MAX_LEN sets the largest input (default 8192 bytes), FUZZ_JOBS the compile jobs (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-}"
seconds="${2:-60}"
if [ -z "$target" ] || [ ! -f "$root/fuzz/$target.cpp" ]; then
  echo "usage: fuzz.sh <target> [seconds]; targets:" >&2
  for f in "$root"/fuzz/*.cpp; do
    n="$(basename "$f" .cpp)"
    [ "$n" = replay_main ] || echo "  $n" >&2
  done
  exit 2
fi

# clang and its libFuzzer runtime (not needed by the normal build).
bash "$root/scripts/install-missing.sh" clang libclang-rt-14-dev

build="$root/build/fuzz"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLYRANO_FUZZ=ON -DLYRANO_TESTS=OFF -DLYRANO_BENCH=OFF -DLYRANO_PCH=OFF
fi
cmake --build "$build" --target "fuzz_$target" -- -j"${FUZZ_JOBS:-3}"

corpus="$root/fuzz/corpus/$target"
work="$build/work/$target"
mkdir -p "$corpus" "$work"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fuzzer="$build/bin/fuzz_$target"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${FUZZ_MAX_LEN:-8192}" \
  -print_final_stats=1 -artifact_prefix="$corpus/" "$work" "$corpus" || status=$?
# Keep a smallest set of inputs that reaches all the code the corpus and this run reached; the
# hand-made seeds and the inputs that made the target fail stay as they are.
fresh="$build/work/$target.min"
rm -rf "$fresh"
mkdir -p "$fresh"
if "$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/work/$target.merge-" \
  "$fresh" "$corpus" "$work" >"$build/work/$target.merge.log" 2>&1; then
  find "$corpus" -maxdepth 1 -type f ! -name 'seed-*' ! -name 'crash-*' ! -name 'leak-*' \
    ! -name 'timeout-*' ! -name 'oom-*' -delete
  cp -n "$fresh"/* "$corpus"/ 2>/dev/null || true
else
  echo "fuzz.sh: merging the corpus failed, see $build/work/$target.merge.log" >&2
fi
echo "fuzz.sh: $target ran $seconds s; corpus fuzz/corpus/$target has $(ls "$corpus" | wc -l) inputs"
exit "$status"
