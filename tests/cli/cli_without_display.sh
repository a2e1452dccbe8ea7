#!/usr/bin/env bash
# The real program, with no display at all: --help and --version answer,
# unknown options, bad folders and files are refused with exit status 2,
# --inventory, --convert and --check run on spools (a missing table is exit
# status 1, or 3 for --check), all before any window system is touched. The
# run script says at once that it needs a desktop session, before it builds
# anything.
# Usage: cli_without_display.sh SPOOLTAB VERSION RUN_SCRIPT
set -uo pipefail
spooltab=$1 version=$2 run=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# No display, and the window system's plugin that would need one.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8)

# expect STATUS STREAM TEXT -- ARGUMENTS...: the exit status, and a text
# that standard output (out) or standard error (err) holds.
expect() {
  local status=$1 stream=$2 text=$3; shift 4
  local out err rc
  out=$("${nodisplay[@]}" "$spooltab" "$@" 2>/tmp/cli_err.$$); rc=$?
  err=$(cat /tmp/cli_err.$$); rm -f /tmp/cli_err.$$
  [ "$rc" -eq "$status" ] || fail "spooltab $*: exit status $rc, expected $status (stderr: $err)"
  local shown=$out; [ "$stream" = err ] && shown=$err
  [[ "$shown" == *"$text"* ]] || fail "spooltab $*: $stream lacks \"$text\": $shown"
  if [ "$stream" = out ] && [ -n "$err" ]; then fail "spooltab $*: unexpected stderr: $err"; fi
  if [ "$stream" = err ] && [ -n "$out" ]; then fail "spooltab $*: unexpected stdout: $out"; fi
}

expect 0 out "spooltab $version" -- --version
expect 0 out "--folder <cartella>" -- --help
expect 0 out "Opzioni:" -- -h
expect 2 err "Opzione sconosciuta 'bogus'" -- --bogus
expect 2 err "non esiste" -- --folder /nonexistent/spooltab
expect 2 err "Il file \"/nonexistent/a.spool\" non esiste" -- /nonexistent/a.spool
expect 2 err "Argomento inatteso" -- "$spooltab" "$spooltab"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'H=1\r\nab\xe9\x0c\r\nc\r\n' > "$work/s.txt"
printf '\xe9=e\r\n' > "$work/T"
expect 0 out "$(printf 'codice\thex\tcarattere')" -- --inventory --table "$work/T" "$work/s.txt"
expect 0 out "$(printf '233\tE9\t\xc3\xa9\t1\ts.txt:1\ts\xc3\xac\te')" -- --inventory --table "$work/T" "$work/s.txt"
[ "$("${nodisplay[@]}" "$spooltab" --convert --table "$work/T" "$work/s.txt" | od -An -c | tr -s ' ')" = \
  "$(printf 'abe\f\r\nc\r\n' | od -An -c | tr -s ' ')" ] || fail "spooltab --convert wrote other bytes"
expect 1 err "Impossibile aprire la tabella \"$work/none\": file inesistente." -- --convert --table "$work/none" "$work/s.txt"
# Names in Latin-1 reach the readers byte for byte: a spool, a table, and a
# folder whose CvTable is the one used.
latin=$(printf 'caff\xe8')
cp "$work/s.txt" "$work/$latin.txt"
cp "$work/T" "$work/T$latin"
mkdir "$work/$latin" && printf '\xe9=E\r\n' > "$work/$latin/CvTable"
expect 0 out "$(printf '233\tE9\t\xc3\xa9\t1\tcaff\xef\xbf\xbd.txt:1\ts\xc3\xac\te')" -- --inventory --table "$work/T$latin" "$work/$latin.txt"
[ "$("${nodisplay[@]}" "$spooltab" --folder "$work/$latin" --convert "$work/$latin.txt" | od -An -c | tr -s ' ')" = \
  "$(printf 'abE\f\r\nc\r\n' | od -An -c | tr -s ' ')" ] || fail "spooltab --folder (Latin-1) --convert did not use its CvTable"
expect 2 err "$(printf 'Il file "%s/nessun\xef\xbf\xbd.txt" non esiste' "$work")" -- "$work/$(printf 'nessun\xe0').txt"

# --check in a real process, cold and then with the cache it filled (a
# folder of the test's own): the rows, the summary and the exit statuses.
check() { env XDG_CACHE_HOME="$work/cache" "${nodisplay[@]}" "$spooltab" --check "$@"; }
mkdir "$work/run" && cp "$work/s.txt" "$work/run/a.txt" && printf 'H\r\n\xa7x\r\n' > "$work/run/b.txt"
for pass in cold warm; do
  out=$(check --table "$work/T" "$work/run" 2>"$work/err"); rc=$?
  [ "$rc" -eq 1 ] || fail "spooltab --check ($pass): exit status $rc, expected 1"
  [ "$out" = "$(printf 'codice\thex\tcarattere\tfile\tpagina\triga\tcolonna\tcontesto\n167\tA7\t\xc2\xa7\t%s/run/b.txt\t1\t1\t1\t\xc2\xa7x' "$work")" ] ||
    fail "spooltab --check ($pass) printed: $out"
  [ "$(cat "$work/err")" = "1 carattere da convertire in 1 spool su 2" ] || fail "spooltab --check ($pass) said: $(cat "$work/err")"
done
compgen -G "$work/cache/spooltab/coverage/*.cov" >/dev/null || fail "spooltab --check remembered nothing"
check --table "$work/T" "$work/s.txt" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 0 ] || fail "spooltab --check of a converted spool: exit status $rc, expected 0"
check --table "$work/none" "$work/run" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 3 ] || fail "spooltab --check without its table: exit status $rc, expected 3"
check >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "spooltab --check without files: exit status $rc, expected 2"

start=$(date +%s)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$run" 2>&1); rc=$?
[ "$rc" -ne 0 ] || fail "run.sh without a display exited 0"
[[ "$out" == *"needs a desktop session"* ]] || fail "run.sh without a display said: $out"
[ $(( $(date +%s) - start )) -le 5 ] || fail "run.sh took more than 5 s to refuse"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: help, version and refusals without a display; run.sh refuses at once"
