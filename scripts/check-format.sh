#!/usr/bin/env bash
# Fails when a C++ file of ours is not formatted as .clang-format says.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.hpp' '*.c' '*.h')
[[ -z "$files" ]] && exit 0
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
