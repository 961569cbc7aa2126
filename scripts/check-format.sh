#!/usr/bin/env bash
# Fails when a source file differs from what clang-format (.clang-format at the root) makes of it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
find . \( -path ./build -o -path './.*' -o -path ./resources \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
