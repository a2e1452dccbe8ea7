#!/usr/bin/env bash
# End to end: starts the real spooltab under Xvfb with a sample spool in its
# MSpool, checks its first-run size on the 1280 x 800 screen, picks the spool
# from the keyboard, turns a page with a real click and takes a screenshot;
# then adds a character to CvTable with a right click alone on it, types its
# replacement straight away and saves; the same character again opens its
# entry instead of adding a second one, and a second copy of spooltab adds
# another character and saves while the first one's "Tabella" is open:
# CvTable must hold exactly both entries, the first one retyped. Last it
# resizes the window and closes the windows as a window manager would; a
# second start, given a spool from another folder on its command line, opens
# at the size the first one was left at with that spool shown, goes to its
# last page by Ctrl+Shift+PgDn, and lists a file copied into MSpool while it
# runs, and names that spool in its title; last, a character is added to
# CvTable with the keyboard alone.
# Usage: e2e_window.sh SPOOLTAB XCLOSEWINDOW SPOOL_FILE OUT_DIR
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -euo pipefail

spooltab=$1 closer=$2 spool=$3 out=$4

for tool in xvfb-run xdotool import convert compare python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$closer" ] || { echo "skipped: no X11 client library to build xclosewindow with"; exit 77; }
if [ -z "${SPOOLTAB_E2E_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env SPOOLTAB_E2E_INNER=1 "$0" "$@"
fi

fail() {
  echo "FAIL: $*"
  import -window root "$out/e2e_failure.png" 2>/dev/null && echo "screen at the failure: $out/e2e_failure.png"
  cat "$work"/spooltab*.log 2>/dev/null
  exit 1
}

work=$(mktemp -d)
pid= pid2=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid2" ] && kill "$pid2" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/MSpool" "$out"
cp "$spooltab" "$work/spooltab"
cp "$spool" "$work/MSpool/"
# The settings of this run only, never the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

start() {
  QT_QPA_PLATFORM=xcb "$work/spooltab" "$@" >"$work/spooltab.log" 2>&1 &
  pid=$!
  # The title names the spool shown after the caption.
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tabella di Conversione( — .*)?$' | head -n1) ||
    fail "the window did not appear"
  sleep 1
}

# Sends the close request to window $1 and waits for its program, $2, to end well.
close() {
  "$closer" "$1" || fail "could not send the close request"
  for _ in $(seq 1 100); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$2" 2>/dev/null && fail "the program did not end after the close request"
  local status=0
  wait "$2" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
close_window() { close "$window" "$pid"; pid=; }

start
eval "$(xdotool getwindowgeometry --shell "$window")"
# First run: wider than designed for a whole 132-column page, inside the screen.
[ "$WIDTH" -gt 1000 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 800 ] ||
  fail "first-run geometry ${WIDTH}x${HEIGHT}+${X}+${Y} does not fit a 132-column page on 1280x800"
# No window manager frames it here: it is placed where its client area
# lies, with room above for the title bar that a window manager adds.
[ "$Y" -ge 40 ] || fail "first-run place +${X}+${Y} leaves no room for a title bar above the window"

shot() { import -window root "$work/$1.png"; }
# The bounding box "W H X Y" of the pure red in a screenshot: the enabled
# page buttons' arrows (a disabled arrow is grey).
red_box() {
  convert "$work/$1.png" -fuzz 20% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
    -format '%@' info: | tr 'x+' '  '
}
# Takes screenshot $1 until only one arrow is red (a page 1 shown, with no
# cell framed), for at most 15 s: a loaded machine may take a while.
shot_page1() {
  local w
  for _ in $(seq 1 30); do
    shot "$1"
    read -r w _ <<<"$(red_box "$1")"
    [ "$w" -gt 0 ] && [ "$w" -lt 24 ] && return 0
    sleep 0.5
  done
}

shot start
read -r w h x y <<<"$(red_box start)"
[ "$w" -eq 0 ] || fail "expected both arrows disabled at start, got red ${w}x${h}+${x}+${y}"
eval "$(xdotool getwindowgeometry --shell "$window")"

# The file list has the keyboard focus at start: the first arrow key selects
# the entry under the focus frame, the first one, and loads it.
xdotool windowfocus --sync "$window" key Down
shot_page1 loaded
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

# ---- The conversion table.
printf 'a=1\r\n' >"$work/CvTable"
# The byte of the spool's page $1 in row $2, column $3 of the grid, as a
# printf escape; nothing for an empty cell.
char_at() {
  python3 - "$spool" "$@" <<'PY'
import re, struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack("<i", data[4:8])[0]
length = struct.unpack("<i", data[8 + header:12 + header])[0]
text = data[12 + header:12 + header + length].split(b"\0")[0]
lines = re.split(rb"\r\n|\r|\n", text)
pages = [[]]
for line in lines:
    pages[-1].append(line[:-1] if line.endswith(b"\x0c") else line)
    if line.endswith(b"\x0c"):
        pages.append([])
page, row, col = (int(a) for a in sys.argv[2:5])
line = pages[page - 1][row] if row < len(pages[page - 1]) else b""
if col < len(line):
    print("\\x%02x" % line[col])
PY
}
table() { od -An -c "$work/CvTable" | tr -s ' '; }
# The first window named "Tabella" of process $1.
dialog_of() { timeout 20 xdotool search --all --sync --onlyvisible --pid "$1" --name '^Tabella$' | head -n1; }
# Types $2 into dialog $1 and presses Enter, which ends the edit.
type_into() { xdotool windowfocus --sync "$1" type --delay 50 "$2"; sleep 0.3; xdotool key Return; sleep 0.5; }
click_salva() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 61)) $((Y + 375)) click 1
  for _ in $(seq 1 50); do xdotool search --all --onlyvisible --pid "$2" --name '^Tabella$' >/dev/null || return 0; sleep 0.1; done
  fail "the dialog did not close on Salva"
}
eval "$(xdotool getwindowgeometry --shell "$window")"
grid_left=$((X + 176))
# A right click alone in the second row of the grid, eleven cells in: it
# selects and frames the cell under the pointer.
px=$((grid_left + 74)) py=$((grid_top + 18))
xdotool mousemove "$px" "$py" click 3
sleep 0.5
xdotool key Escape
sleep 0.3
shot framed
convert "$work/framed.png" -crop "$grid" +repage "$work/framed-grid.png"
read -r w h x y <<<"$(red_box framed-grid)"
[ "$w" -gt 0 ] && [ "$w" -lt 20 ] && [ "$h" -lt 30 ] || fail "no single cell framed after the right click (${w}x${h}+${x}+${y})"
{ [ $((grid_left + x)) -le "$px" ] && [ "$px" -lt $((grid_left + x + w)) ] &&
  [ $((grid_top + y)) -le "$py" ] && [ "$py" -lt $((grid_top + y + h)) ]; } ||
  fail "the right click framed ${w}x${h}+${x}+${y}, not the cell under the pointer"
row=$(( (y + h / 2) / h )) col=$(( (x + w / 2) / w ))
char2=$(char_at 2 "$row" "$col")
[ -n "$char2" ] || fail "no character in row $row, column $col"
# The second copy, on page 1, adds a character of its own: the first one in
# that row, from the same column on, that is not the first copy's.
col1=$col char1=$(char_at 1 "$row" "$col")
while [ -z "$char1" ] || [ "$char1" = "$char2" ]; do
  col1=$((col1 + 1)) char1=$(char_at 1 "$row" "$col1")
  [ "$col1" -lt $((col + 40)) ] || fail "no other character in row $row of page 1"
done
px1=$((px + (col1 - col) * w))

open_table() { # right click at the cell at x $1 (the pointer's by default), then the popup item
  local x=${1:-$px}
  xdotool mousemove "$x" "$py" click 3
  sleep 0.5
  xdotool mousemove $((x + 40)) $((py + 10)) click 1
}
open_table
dialog1=$(dialog_of "$pid") || fail "\"Tabella\" did not open"
type_into "$dialog1" xyz
[ "$(table)" = "$(printf 'a=1\r\n' | od -An -c | tr -s ' ')" ] || fail "Enter saved the table: $(table)"
click_salva "$dialog1" "$pid"
expected=$(printf "a=1\r\n${char2}=xyz\r\n" | od -An -c | tr -s ' ')
[ "$(table)" = "$expected" ] || fail "CvTable is$(table), expected$expected"

# The same character again: its entry opens with its value selected, so
# typing replaces it. Two copies saving in turn: the first types, the second
# starts, adds its own entry and saves, then the first saves.
open_table
dialog1=$(dialog_of "$pid") || fail "\"Tabella\" did not open again"
type_into "$dialog1" uno
QT_QPA_PLATFORM=xcb "$work/spooltab" >"$work/spooltab2.log" 2>&1 &
pid2=$!
window2=$(timeout 30 xdotool search --all --sync --onlyvisible --pid "$pid2" --name '^Tabella di Conversione( — .*)?$' | head -n1) ||
  fail "the second copy's window did not appear"
sleep 1
# Its file list has the keyboard focus: Down loads the first spool, page 1.
xdotool windowfocus --sync "$window2" key Down
shot_page1 second
open_table "$px1"
dialog2=$(dialog_of "$pid2") || fail "the second copy's \"Tabella\" did not open"
type_into "$dialog2" due
click_salva "$dialog2" "$pid2"
xdotool windowraise "$dialog1"
sleep 0.3
click_salva "$dialog1" "$pid"
expected=$(printf "a=1\r\n${char2}=uno\r\n${char1}=due\r\n" | od -An -c | tr -s ' ')
[ "$(table)" = "$expected" ] || fail "CvTable is$(table), expected$expected"
[ "$(ls -A "$work" | grep -c CvTable)" -eq 1 ] || fail "files left beside CvTable: $(ls -A "$work")"

close "$window2" "$pid2"
pid2=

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
shot_page1 file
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
[ "$(xdotool getwindowname "$window")" = "Tabella di Conversione — $(basename "$spool")" ] ||
  fail "the title does not name the spool shown: $(xdotool getwindowname "$window")"

# ---- A whole insertion with the keyboard alone, on the last page: Tab
# from the file list over the header list to the grid, Ctrl+Home and the arrows to row 1, column 10, Shift+F10 for the
# popup menu, its item, the replacement typed, Ctrl+S.
last_page=$(python3 - "$spool" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack("<i", data[4:8])[0]
length = struct.unpack("<i", data[8 + header:12 + header])[0]
text = data[12 + header:12 + header + length].split(b"\0")[0]
pieces = text.split(b"\x0c")
# A final form feed ends the last page: no page follows it.
print(len(pieces) - (1 if pieces[-1].strip(b"\r\n") == b"" else 0))
PY
)
char3=$(char_at "$last_page" 1 10)
[ -n "$char3" ] || fail "no character in row 1, column 10 of the last page"
cp "$work/CvTable" "$work/expected"
printf "${char3}=kbd\r\n" >>"$work/expected"
# One key at a time, with room between them: a loaded machine (a sanitizer
# build) is slow to move the focus and the cell.
xdotool windowfocus --sync "$window" key --delay 200 Tab Tab
sleep 0.5
xdotool key --delay 200 ctrl+Home Down Right Right Right Right Right Right Right Right Right Right
sleep 0.5
xdotool key shift+F10
sleep 0.5
xdotool key Down Return
dialog3=$(dialog_of "$pid") || fail "\"Tabella\" did not open from the keyboard"
xdotool windowfocus --sync "$dialog3" type --delay 50 kbd
sleep 0.3
xdotool key ctrl+s
for _ in $(seq 1 50); do xdotool search --all --onlyvisible --pid "$pid" --name '^Tabella$' >/dev/null || break; sleep 0.1; done
xdotool search --all --onlyvisible --pid "$pid" --name '^Tabella$' >/dev/null && fail "Ctrl+S did not save and close \"Tabella\""
cmp -s "$work/CvTable" "$work/expected" ||
  fail "after the keyboard insertion CvTable is$(table), expected$(od -An -c "$work/expected" | tr -s ' ')"
close_window
echo "PASS: first-run size, spool chosen, page turned, a character added by a right click and typing, the same one" \
  "retyped in its own entry, two copies saved in turn," \
  "size remembered, a spool given on the command line, its last page by key, a copied file listed," \
  "a character added with the keyboard alone;" \
  "screenshot in $out/e2e_window.png"
