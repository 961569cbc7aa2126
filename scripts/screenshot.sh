#!/usr/bin/env bash
# A picture of the main window on a virtual X display (Xvfb): builds the shell tests of the
# test build and runs the picture test with the X11 platform. Writes, under build/test/test-output,
# main_window.png (the window) and main_window_screen.png (the X server's whole screen).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" test test_shell
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The X11 platform brings D-Bus, whose own allocations outlive the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$root/build/test/bin"
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  ./test_shell --gtest_filter=MainWindow.PictureForPeople
echo "screenshot: $root/build/test/test-output/main_window_screen.png"
