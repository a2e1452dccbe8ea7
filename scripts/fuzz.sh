#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each for a bounded time
# on a temporary copy of its seed corpus; exits non-zero on any crash, leak,
# timeout or sanitizer report. A failing input is kept in
# BUILD/crashes/TARGET/ so that it can join the seed corpus.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 20)
# FUZZ_BUILD_DIR chooses the build folder (default build/fuzz).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${1:-20}"
targets=(commatext textlines spoolcontainer spoolreader textreader search headerlist tableimport coveragecache sequences)
# The seed corpus of each target: its own, but the two readers share one.
corpus_of() { case "$1" in spoolreader | textreader) echo readers ;; *) echo "$1" ;; esac; }

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# What a target writes for its own use goes into the work folder too.
export TMPDIR="$work"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$root/fuzz/corpus/$(corpus_of "$t")/"* "$work/$t/corpus/"
  log="$work/$t/log"
  rc=0
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" >"$log" 2>&1 || rc=$?
  # A report that libFuzzer did not turn into a failure still fails the run.
  if [ "$rc" -eq 0 ] && ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:|property failed' "$log"; then
    runs="$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')"
    rate="$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')"
    echo "fuzz_$t: ok, $runs inputs in ${seconds} s, $rate inputs a second"
    if [ "$rate" != '?' ] && [ "$rate" -lt 1000 ]; then
      echo "fuzz_$t: fewer than 1000 inputs a second (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    fi
  else
    failed=1
    echo "fuzz_$t: FAILED (exit $rc)"
    tail -n 60 "$log"
    if compgen -G "$work/$t/artifacts/*" >/dev/null; then
      mkdir -p "$build/crashes/$t"
      cp "$work/$t/artifacts/"* "$build/crashes/$t/"
      echo "failing input kept in $build/crashes/$t/"
    fi
  fi
done
exit "$failed"
