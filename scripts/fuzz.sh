#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address + undefined-behaviour sanitizers) and runs
# every target of fuzz/ for a fixed time, all at once. One line per target: runs and crashes.
# Any crash, sanitizer report or broken invariant is a fault to fix; its input is kept under
# build/fuzz/artifacts/<target>/ (minimise it with -minimize_crash=1 and keep it in
# fuzz/regressions/<target>/, which every run replays first).
# Usage: scripts/fuzz.sh [seconds-per-target]   (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [seconds-per-target]" >&2; exit 2 ;; esac

bash scripts/install-deps.sh
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

out=build/fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
pids=()
for t in "${targets[@]}"; do
  # New inputs go to the build tree; the seeds and the kept regressions are only read.
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "fuzz/corpus/$t" "fuzz/regressions/$t"
  rm -f "$out/artifacts/$t"/*
  dict=fuzz/dict/$t.dict  # the target's own tokens, else those of the JSON readers
  [ -f "$dict" ] || dict=fuzz/dict/json.dict
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t/" -dict="$dict" \
    "$out/corpus/$t" "fuzz/corpus/$t" "fuzz/regressions/$t" >"$out/fuzz_$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz_$t.log" | tail -1)
  crashes=$(find "$out/artifacts/$t" -type f | wc -l)
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi  # died before saving its input
  printf '%-16s %10s runs  %d crashes\n' "$t" "${runs:-0}" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    find "$out/artifacts/$t" -type f -printf '    input: %p\n'
    echo "    log:   $out/fuzz_$t.log"
  fi
done
exit "$failed"
