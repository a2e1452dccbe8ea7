#!/usr/bin/env bash
# Builds the Debian package of spooltab: a release build configured for
# /usr in build/package, then CPack. Prints the package's path.
# Install it with: sudo apt install ./build/package/spooltab_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/package"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSPOOLTAB_SANITIZE=OFF -DSPOOLTAB_TESTS=OFF -DSPOOLTAB_BENCH=OFF
cmake --build "$build" --target spooltab
(cd "$build" && cpack -B "$build" >/dev/null)
ls "$build"/spooltab_*.deb
