#!/usr/bin/env bash
# Builds the Windows program for release: build/windows-release/vornex.exe, cross-compiled with
# mingw-w64 (installs what it needs first). The test tier builds the debug flavour on its own.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j "$(nproc)" --target vornex
echo "built build/windows-release/vornex.exe"
