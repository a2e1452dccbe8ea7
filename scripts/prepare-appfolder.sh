#!/usr/bin/env bash
# Gives the application folder the bundled sample spools in MSpool and an
# empty CvTable, when they are missing. Usage: prepare-appfolder.sh APP_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
app="$1"
mkdir -p "$app/MSpool"
for f in "$root"/samples/*.spool "$root"/samples/*.txt; do
  [ -e "$f" ] || continue
  [ -e "$app/MSpool/$(basename "$f")" ] || cp "$f" "$app/MSpool/"
done
[ -e "$app/CvTable" ] || : > "$app/CvTable"
