#!/usr/bin/env bash
# Builds spooltab and starts it with the bundled sample spools; needs a
# desktop session.
set -euo pipefail
# The window needs a desktop session: say so now, not after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "scripts/run.sh: spooltab opens a window and needs a desktop session, but neither DISPLAY nor" >&2
  echo "WAYLAND_DISPLAY is set. Run it from a terminal of your desktop (or over ssh -X)." >&2
  exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DSPOOLTAB_TESTS=OFF -DSPOOLTAB_BENCH=OFF
cmake --build "$build" --target spooltab
"$root/scripts/prepare-appfolder.sh" "$build/app"
exec "$build/app/spooltab" "$@"
