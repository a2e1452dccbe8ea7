#!/usr/bin/env bash
# Builds spooltab and starts it with the bundled sample spools.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DSPOOLTAB_TESTS=OFF -DSPOOLTAB_BENCH=OFF
cmake --build "$build" --target spooltab
"$root/scripts/prepare-appfolder.sh" "$build/app"
exec "$build/app/spooltab" "$@"
