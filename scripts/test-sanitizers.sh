#!/usr/bin/env bash
# The unit and integration suite, and the fuzz corpora replayed, under AddressSanitizer +
# UndefinedBehaviorSanitizer.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan -DVORNEX_GTK=OFF >/dev/null
cmake --build --preset asan -j "$jobs" --target vornex_tests vornex_fuzz_replay
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" --output-on-failure -L 'unit|integration|fuzz'
