#!/usr/bin/env bash
# Desktop benchmarks: builds the benchmark flavour of the shell and the minimal WebKitGTK baseline
# (optimised, in build/bench-desktop), then measures both under Xvfb in one run and prints the
# ratios. Warnings do not stop this build (the test builds enforce them).
# Extra arguments go to bench/desktop/run_bench.py.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

readonly dir=build/bench-desktop
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEX_WERROR=OFF -DVORNEX_GTK=ON \
    -DVORNEX_TESTS=OFF -DVORNEX_BENCH=OFF >/dev/null
cmake --build "$dir" -j 4 --target vornex-bench-shell vornex-bench-minimal
python3 bench/desktop/run_bench.py --shell "$dir/bench/desktop/vornex-bench-shell" \
    --minimal "$dir/bench/desktop/vornex-bench-minimal" --names "$dir/generated/names.json" "$@"
