#!/usr/bin/env bash
# End to end, a folder of spools: starts the real spooltab under Xvfb on a
# folder of three spools with the " Caratteri" panel's folder scope chosen
# before, waits until the file list marks every spool (one with nothing to
# convert, two with something), then from the keyboard alone chooses the
# folder scope's first row, a byte that the second and third spools hold:
# Enter opens the second spool at its first occurrence, F3 follows the byte
# into the third spool and Shift+F3 back, each named in the title.
# Usage: e2e_folder.sh SPOOLTAB XCLOSEWINDOW OUT_DIR
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -euo pipefail

spooltab=$1 closer=$2 out=$3

for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$closer" ] || { echo "skipped: no X11 client library to build xclosewindow with"; exit 77; }
if [ -z "${SPOOLTAB_E2E_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env SPOOLTAB_E2E_INNER=1 "$0" "$@"
fi

work=$(mktemp -d)
pid=
fail() {
  echo "FAIL: $*"
  import -window root "$out/e2e_folder_failure.png" 2>/dev/null && echo "screen at the failure: $out/e2e_folder_failure.png"
  cat "$work"/spooltab.log 2>/dev/null
  exit 1
}
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data/MSpool" "$work/config/spooltab" "$out"
# a.txt: nothing to convert; b.txt and c.txt hold the byte 0x05, below any
# other byte of the folder, so that it is the folder scope's first row.
printf 'H=a\r\nsolo testo\r\n' >"$work/data/MSpool/a.txt"
printf 'H=b\r\nprima\r\nriga \005 di b\f\r\nfine \350\r\n' >"$work/data/MSpool/b.txt"
printf 'H=c\r\n\005 in c\r\n' >"$work/data/MSpool/c.txt"
: >"$work/data/CvTable"
printf '[panel]\nfolderScope=true\n' >"$work/config/spooltab/spooltab.conf"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

QT_QPA_PLATFORM=xcb "$spooltab" --folder "$work/data" >"$work/spooltab.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tabella di Conversione$' | head -n1) ||
  fail "the window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"

# The pixels of colour $2 in screenshot $1's file list (the window's left edge).
colour_pixels() {
  convert "$work/$1.png" -crop "170x200+$((X + 2))+$((Y + 20))" +repage -fill black +opaque "$2" \
    -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
known=
for _ in $(seq 1 60); do
  import -window root "$work/list.png"
  good=$(colour_pixels list '#d6f0d6') attention=$(colour_pixels list '#ffddb4')
  # One green mark, two orange ones, each some tens of pixels.
  if [ "$good" -gt 20 ] && [ $((2 * attention)) -gt $((3 * good)) ]; then known=1; break; fi
  sleep 0.5
done
[ -n "$known" ] || fail "the file list did not mark every spool (green $good, orange $attention pixels)"
convert "$work/list.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/e2e_folder.png"

title_is() {
  for _ in $(seq 1 40); do
    [ "$(xdotool getwindowname "$window")" = "Tabella di Conversione — $1" ] && return 0
    sleep 0.25
  done
  fail "the title is \"$(xdotool getwindowname "$window")\", not the one of $1"
}

# The file list has the focus at start; Tab goes to the header list, the
# grid and then the folder scope's list, whose first row Ctrl+Home makes current.
xdotool windowfocus --sync "$window" key Tab Tab Tab
sleep 0.5
xdotool key ctrl+Home Return
title_is b.txt
# The title changes when the spool opens; the occurrence is framed once its
# page is built: F3 goes on from there.
sleep 1
xdotool key F3
title_is c.txt
sleep 1
xdotool key shift+F3
title_is b.txt

"$closer" "$window" || fail "could not send the close request"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close request"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "e2e_folder: passed"
