#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, then runs them: the
# program writes its spools (about 570 MB, and a 1.5 GB one when its figures
# run) into a temporary folder, measures every figure beside its baselines,
# prints one table of medians, ratios and targets, and removes the spools.
# Arguments go to the benchmark program, for example
# --benchmark_filter=window/big.txt to run some figures only. Takes a few
# minutes and about 2.2 GB of disk and of page cache; run it on a quiet
# machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DSPOOLTAB_SANITIZE=OFF -DSPOOLTAB_TESTS=OFF -DSPOOLTAB_BENCH=ON
cmake --build "$build" --target spooltab_bench
exec "$build/bench/spooltab_bench" "$@"
