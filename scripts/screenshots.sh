#!/usr/bin/env bash
# Takes the README's screenshots (docs/window.png, docs/grid.png,
# docs/find.png, docs/coverage.png, docs/preview.png, docs/table.png,
# docs/folder.png) from the installed program at its first-run size on a
# 1280 x 800 screen: the package's release build (build/package, as
# scripts/package.sh makes it) installed into /tmp/spooltab-demo, started
# as a fresh user on a data folder that holds the sample spools and a small
# CvTable. Rerun it whenever the window changes. Needs Xvfb, xdotool and
# ImageMagick (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/package"
demo=/tmp/spooltab-demo
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSPOOLTAB_SANITIZE=OFF -DSPOOLTAB_TESTS=OFF -DSPOOLTAB_BENCH=OFF
cmake --build "$build" --target spooltab
rm -rf "$demo"
DESTDIR="$demo" cmake --install "$build" >/dev/null

# A first start of the installed program: no settings, a data folder with
# the samples and a few entries in CvTable.
export HOME="$demo/home/operatore"
unset XDG_CONFIG_HOME XDG_DATA_HOME
data="$HOME/.local/share/spooltab"
mkdir -p "$data/MSpool"
cp "$root"/samples/*.spool "$root"/samples/*.txt "$data/MSpool/"
printf '\xe8=e'"'"'\r\n\xe9=e'"'"'\r\n\xe0=a'"'"'\r\n\xb0=o\r\n\x80=EUR\r\n' >"$data/CvTable"

display=
for n in $(seq 140 180); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null' EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
sleep 1

# Outside /usr the copy would keep its data beside itself: name the data
# folder an installed copy uses.
"$demo/usr/bin/spooltab" --folder "$data" >"$demo/spooltab.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tabella di Conversione$' | head -n1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y

# Both arrows are grey until a spool is shown: the first entry is chosen by
# the keyboard (the list has the focus at start), which lights Forward.
xdotool windowfocus --sync "$window" key Down
sleep 1

# Where things are, from the Forward arrow (the only red now): the file
# list's entries lie down the left edge from the header caption's level; the
# grid starts below the page buttons' strip, one cell 7 x 12 pixels.
import -window root "$demo/start.png"
read -r w h x y <<<"$(convert "$demo/start.png" -fuzz 20% -fill black +opaque '#ff0000' -fill white \
  -opaque '#ff0000' -format '%@' info: | tr 'x+' '  ')"
forward_x=$((x + w / 2)) forward_y=$((y + h / 2))
entry() { echo $((wx + 40)) $((forward_y - 121 + 13 * $1)); }
grid_x=$((wx + 177)) grid_y=$((forward_y + 14))
cell() { echo $((grid_x + 7 * $1 + 3)) $((grid_y + 12 * $2 + 6)); }
# From the screen, so that a hint over the window is in the picture.
shoot() { import -window root -crop "${WIDTH}x${HEIGHT}+${wx}+${wy}" +repage "$root/docs/$1"; echo "docs/$1"; }

# The main window on page 2 of fatture_2024.spool (the second entry).
xdotool mousemove $(entry 1) click 1
sleep 1
xdotool mousemove "$forward_x" "$forward_y" click 1
sleep 1
xdotool mousemove $((wx + WIDTH - 20)) $((wy + 12))
sleep 0.5
shoot window.png

# cedolini.spool: the à of "Bonfà" (row 5, column 11) framed once clicked,
# its hint showing.
xdotool mousemove $(entry 0) click 1
sleep 1
xdotool mousemove $(cell 11 5) click 1
sleep 0.3
xdotool mousemove_relative 1 0
sleep 3
shoot grid.png

# fatture_2024.spool found through: "riporto" without regard to case, Enter
# then F3, the second "Riporto" framed at the foot of page 2, the page label
# and the find bar.
xdotool mousemove $(entry 1) click 1
sleep 1
xdotool key ctrl+f
sleep 0.5
xdotool type riporto
xdotool key Return
sleep 1
xdotool key F3
sleep 1
xdotool mousemove $((wx + WIDTH - 20)) $((wy + 12))
sleep 0.5
shoot find.png

# cedolini.spool's coverage: the marks in the grid, and "Solo da
# convertire" in the Caratteri panel, by its mnemonic (the strip's
# controls move when it wraps).
xdotool key Escape
sleep 0.5
xdotool mousemove $(entry 0) click 1
sleep 1
xdotool key alt+s
sleep 0.5
xdotool mousemove $((wx + WIDTH - 20)) $((wy + 12))
sleep 0.5
shoot coverage.png

# The same page as it will come out: "Anteprima", by its mnemonic.
xdotool key alt+a
sleep 1
xdotool mousemove $((wx + WIDTH - 20)) $((wy + 12))
sleep 0.5
shoot preview.png
xdotool key alt+a
xdotool key alt+s
sleep 0.5

# Back to cedolini.spool with its à clicked, the find bar closed.
xdotool mousemove $(entry 0) click 1
sleep 1
xdotool mousemove $(cell 11 5) click 1
sleep 0.5

# The table dialog, opened from the grid's popup command on that à.
xdotool mousemove $(cell 11 5) click 3
sleep 0.5
xdotool key Down Return
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tabella$' | head -n1)
sleep 1
import -window "$dialog" "$root/docs/table.png"
echo docs/table.png
xdotool key --window "$dialog" Escape || true

# The whole folder, in a second start (the "Tabella" dialog above stays
# open): "Tutta la cartella", the scope choice at the left of the
# Caratteri strip, and the hint of cedolini.spool's mark in the file list.
kill "$pid"
wait "$pid" 2>/dev/null || true
"$demo/usr/bin/spooltab" --folder "$data" >"$demo/spooltab.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tabella di Conversione$' | head -n1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
xdotool mousemove $(entry 0) click 1
sleep 1
xdotool mousemove $((wx + 290)) $((wy + HEIGHT - 155)) click 1
sleep 0.5
xdotool key Down Return
sleep 1
xdotool mousemove $((wx + 160)) "$(entry 0 | cut -d' ' -f2)"
sleep 2
shoot folder.png
