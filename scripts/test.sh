#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite headless; exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DSPOOLTAB_SANITIZE=ON
cmake --build "$build"
"$root/scripts/prepare-appfolder.sh" "$build/app"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --timeout 300
if [ -x "$root/scripts/fuzz.sh" ] && command -v clang++ >/dev/null; then
  "$root/scripts/fuzz.sh"
fi
