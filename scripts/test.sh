#!/usr/bin/env bash
# Builds everything and runs every test: unit and integration tests, the URL differential check,
# the page script in Chromium and the installer-marker patcher. Exits non-zero on any failure.
# scripts/test-sanitizers.sh runs the suite under AddressSanitizer + UndefinedBehaviorSanitizer and
# scripts/check-format.sh checks formatting; they and the desktop end-to-end tests (GTK build) join
# this list once each has passed from a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc)

echo "== debug build"
cmake --preset debug -DVORNEX_GTK=OFF >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
