#!/usr/bin/env bash
# Shows the program's dialogs (the tests named *Screenshot*) and a musician's session step by step
# (MusicianSession, "session-NN-step-screen.png") and a scan cleaned in the image window
# (ImageSession, "image-session-NN-step.png") on a virtual X display (Xvfb) and saves pictures
# of them into build/test/test-output/. Builds the test tree first.
#   usage: screenshots.sh [gtest filter]      (default: all of them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
filter="${1:-*Screenshot*:MusicianSession.*:ImageSession.*}"
bash "$root/scripts/build.sh" test
cd "$root/build/test/bin"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The X libraries keep a few allocations to the end; leaks are the test command's business.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
for program in test_*; do
  [ -x "$program" ] || continue
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "./$program" --gtest_filter="$filter" \
    --gtest_brief=1 || exit 1
done
echo "screenshots.sh: pictures in $root/build/test/test-output/"
