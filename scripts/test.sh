#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless through CTest; then the thread, progress-job and timer-library
# scheduler tests under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" test
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# LYRANO_TEST_PROCESSES=program (CI) runs each test program as one process; the default runs
# every test in a process of its own.
case "${LYRANO_TEST_PROCESSES:-each}" in
  each) skip=program ;;
  program) skip=each ;;
  *) echo "LYRANO_TEST_PROCESSES must be each or program" >&2; exit 2 ;;
esac
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" -LE "^$skip\$" "$@"
# The thread, progress-job and timer-library scheduler tests once more under ThreadSanitizer.
bash "$root/scripts/build.sh" tsan test_threads_tsan
cd "$root/build/tsan"
ctest --output-on-failure -j "$(nproc)" -LE "^$skip\$"
