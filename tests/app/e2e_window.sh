#!/usr/bin/env bash
# End to end: starts the real spooltab under Xvfb with a sample spool in its
# MSpool, checks its first-run size on the 1280 x 800 screen, picks the spool
# with a real click, turns a page with a real click, takes a screenshot,
# resizes the window and closes it as a window manager would; a second start,
# given a spool from another folder on its command line, opens at the size
# the first one was left at with that spool shown, goes to its last page by
# Ctrl+Shift+PgDn, and lists a file copied into MSpool while it runs.
# Usage: e2e_window.sh SPOOLTAB XCLOSEWINDOW SPOOL_FILE OUT_DIR
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -euo pipefail

spooltab=$1 closer=$2 spool=$3 out=$4

for tool in xvfb-run xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$closer" ] || { echo "skipped: no X11 client library to build xclosewindow with"; exit 77; }
if [ -z "${SPOOLTAB_E2E_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env SPOOLTAB_E2E_INNER=1 "$0" "$@"
fi

fail() { echo "FAIL: $*"; [ -f "$work/spooltab.log" ] && cat "$work/spooltab.log"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/MSpool" "$out"
cp "$spooltab" "$work/spooltab"
cp "$spool" "$work/MSpool/"
# The settings of this run only, never the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

start() {
  QT_QPA_PLATFORM=xcb "$work/spooltab" "$@" >"$work/spooltab.log" 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tabella di Conversione$' | head -n1) ||
    fail "the window did not appear"
  sleep 1
}

# Sends the close request and waits for the program to end well.
close_window() {
  "$closer" "$window" || fail "could not send the close request"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close request"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

start
eval "$(xdotool getwindowgeometry --shell "$window")"
# First run: wider than designed for a whole 132-column page, inside the screen.
[ "$WIDTH" -gt 1000 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 800 ] ||
  fail "first-run geometry ${WIDTH}x${HEIGHT}+${X}+${Y} does not fit a 132-column page on 1280x800"

shot() { import -window root "$work/$1.png"; }
# The bounding box "W H X Y" of the pure red in a screenshot: the enabled
# page buttons' arrows (a disabled arrow is grey).
red_box() {
  convert "$work/$1.png" -fuzz 20% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
    -format '%@' info: | tr 'x+' '  '
}

shot start
read -r w h x y <<<"$(red_box start)"
[ "$w" -eq 0 ] || fail "expected both arrows disabled at start, got red ${w}x${h}+${x}+${y}"
eval "$(xdotool getwindowgeometry --shell "$window")"

# The file list has the keyboard focus at start: the first arrow key selects
# the entry under the focus frame, the first one, and loads it.
xdotool windowfocus --sync "$window" key Down
sleep 1
shot loaded
read -r w h x y <<<"$(red_box loaded)"
[ "$w" -gt 0 ] && [ "$w" -lt 24 ] || fail "expected only the Forward arrow in red on page 1, got ${w}x${h}+${x}+${y}"
forward_x=$((x + w / 2)) forward_y=$((y + h / 2))

xdotool mousemove "$forward_x" "$forward_y" click 1
sleep 1
shot page2
read -r w h x y <<<"$(red_box page2)"
[ "$w" -ge 24 ] || fail "Back did not become enabled after turning the page (red box ${w}x${h}+${x}+${y})"
# The grid: right of the file list, below the page buttons' strip.
grid_top=$((forward_y + 14))
grid="$((WIDTH - 180))x$((Y + HEIGHT - grid_top - 2))+$((X + 176))+${grid_top}"
convert "$work/loaded.png" -crop "$grid" "$work/grid1.png"
convert "$work/page2.png" -crop "$grid" "$work/grid2.png"
changed=$(compare -metric AE "$work/grid1.png" "$work/grid2.png" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || fail "the grid shows the same text on page 2"
convert "$work/page2.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/e2e_window.png"

xdotool windowsize "$window" 900 600
sleep 1
close_window
[ -s "$XDG_CONFIG_HOME/spooltab/spooltab.conf" ] || fail "no settings were written"

mkdir -p "$work/altrove"
cp "$spool" "$work/altrove/"
start "$work/altrove/$(basename "$spool")"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 900 ] && [ "$HEIGHT" -eq 600 ] || fail "the second start opened at ${WIDTH}x${HEIGHT}, not 900x600"
# The spool named on the command line is shown: page 1, only Forward in red.
shot file
read -r w h x y <<<"$(red_box file)"
[ "$w" -gt 0 ] && [ "$w" -lt 24 ] || fail "expected the spool given on the command line on page 1, got red ${w}x${h}+${x}+${y}"
forward_x=$x forward_y=$((y + h / 2))

xdotool windowfocus --sync "$window" key ctrl+shift+Next
sleep 1
shot last
read -r w h x y <<<"$(red_box last)"
[ "$w" -gt 0 ] && [ "$w" -lt 24 ] && [ "$x" -lt "$forward_x" ] ||
  fail "Ctrl+Shift+PgDn did not reach the last page: expected only Back in red, got ${w}x${h}+${x}+${y}"

# A file copied into MSpool shows in the list within a second.
list="150x200+$((X + 4))+$((forward_y - 125))"
convert "$work/last.png" -crop "$list" "$work/list1.png"
cp "$spool" "$work/MSpool/nuovo.spool"
sleep 1.5
shot copied
convert "$work/copied.png" -crop "$list" "$work/list2.png"
changed=$(compare -metric AE "$work/list1.png" "$work/list2.png" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || fail "a file copied into MSpool did not appear in the list"
close_window
echo "PASS: first-run size, spool chosen, page turned, size remembered, a spool given on the command line," \
  "its last page by key, a copied file listed; screenshot in $out/e2e_window.png"
