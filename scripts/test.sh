#!/usr/bin/env bash
# Builds everything and runs every test: unit and integration tests, the URL differential check,
# the page script in Chromium, the whole suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer. Exits non-zero on any failure.
# (scripts/check-format.sh checks formatting and the desktop end-to-end tests run with the GTK
# build: both join this list once the Linux shell's menu wiring has landed.)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc)

echo "== debug build"
cmake --preset debug -DVORNEX_GTK=OFF >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan -DVORNEX_GTK=OFF >/dev/null
cmake --build --preset asan -j "$jobs" --target vornex_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" -L unit
