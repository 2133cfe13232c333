#!/usr/bin/env bash
# Builds everything and runs every test: formatting, lint of the shell and JS scripts, the core's
# layering, clang-tidy on the core, the unit and integration tests, the URL differential check,
# the page script in Chromium, the page API package (types, packed tarball, modules in Chromium),
# the installer-marker patcher, the desktop end-to-end tests (the real
# program under Xvfb), and the unit and integration tests once more under AddressSanitizer +
# UndefinedBehaviorSanitizer, and the Windows tier (the cross-built core and Win32 suites, and
# vornex.exe under Wine, without a web view runtime and with a stand-in one), and the installers made
# from those builds (inspected, installed under Wine and into a throw-away root). Exits non-zero on
# any failure.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc)

echo "== formatting"
scripts/check-format.sh

echo "== lint: shell scripts, page scripts, JS test modules"
scripts/check-lint.sh

echo "== layers: no OS header in the core, no include up the layers"
scripts/check-layers.sh

echo "== clang-tidy on the core"
scripts/check-tidy.sh

echo "== debug build (with the GTK desktop shell)"
cmake --preset debug -DVORNEX_GTK=ON >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --output-on-failure

scripts/test-sanitizers.sh

scripts/test-windows.sh

echo "== installers: made from the builds above, inspected, installed"
python3 tests/packaging/check_packages.py --linux-build build/debug --sample-program build/debug/tests/vornex-e2e \
    --windows-build build/windows
