#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the portable core. clang 16 reads the code with
# libc++, as the fuzz build does: it cannot use libstdc++ 12's std::expected.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."
dir=build/tidy
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DVORNEX_GTK=OFF -DVORNEX_TESTS=OFF -DVORNEX_BENCH=OFF -DVORNEX_FUZZ=OFF >/dev/null
# The page scripts and the unreachable page are generated at build time; everything else the core
# includes exists.
cmake --build "$dir" --target vornex_bridge_page_scripts vornex_platform_unreachable_page >/dev/null
git ls-files 'support/*.cpp' 'manifest/*.cpp' 'access/*.cpp' 'platform/*.cpp' 'bridge/*.cpp' 'events/*.cpp' \
    'commands/*.cpp' 'shell/*.cpp' 'backends/headless/*.cpp' ':!support/os/*_windows.cpp' |
    xargs -P "$(nproc)" -n 4 clang-tidy-16 -p "$dir" --quiet
