#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds, and runs the test stages; with no stage named it
# runs them all, which is what CI does. Without a display the window and render tests run inside
# a virtual X server so they really draw.
#
#   debug  every test, debug build
#   asan   every test under the address and undefined-behaviour sanitizers (leaks included)
#   tsan   the save suites, the background save writer among them, under the thread sanitizer
#   fuzz   every fuzz target at once for a short smoke (FUZZ_SECONDS each, 25 by default)
#   soak   the autopilot headless for SOAK_SECONDS of game time (1800 by default) once per seed of
#          SOAK_SEEDS ("1 4" by default), store checks on
#   web    the browser build played in headless Chromium (scripts/web-test.sh)
#
# Usage: scripts/test.sh [stage...]   e.g. `scripts/test.sh debug` for the quick run
# Every stage named runs, even after one failed; the run fails when any stage failed. Each stage
# ends with one line saying how it went and how long it took, and the run ends with all of them.
#
# With no stage named (what CI does) the run keeps to a time budget, SHOPVALE_TEST_MINUTES (80
# by default; CI stops a run at 90). The debug stage always runs first; it tells how fast this
# machine is, and each later stage, taken in the order of `all`, runs only when its expected
# time still fits in what is left of the budget. On a small machine (two cores need about 22
# minutes for the debug stage) some stages do not fit: each one left out gets a line saying so,
# with the figures, and is listed as "skipped" in the summary. Naming stages runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

# In the order they run, most telling first: when time runs short the later ones are left out.
all=(debug soak web asan tsan fuzz)
stages=("$@")
budgeted=0
if [ "${#stages[@]}" -eq 0 ]; then
  stages=("${all[@]}")
  budgeted=1
fi
budget_minutes="${SHOPVALE_TEST_MINUTES:-80}"
case "$budget_minutes" in '' | *[!0-9]*) echo "SHOPVALE_TEST_MINUTES must be whole minutes" >&2; exit 2 ;; esac
# Each stage's time as a share of the debug stage's on the same machine, rounded up, from runs
# on two cores: debug 22 min, soak 5.5, web 16, tsan 19 (and about 3 more since it also runs the
# crowd and navigation suites), fuzz 10 (asan, not timed there, is reckoned from its build and a
# suite that runs slower). Builds dominate every stage, so the shares carry over to other machines.
declare -A stage_share=([soak]=0.35 [web]=0.9 [asan]=1.8 [tsan]=1.1 [fuzz]=0.6)
for stage in "${stages[@]}"; do
  case " ${all[*]} " in
    *" $stage "*) ;;
    *) echo "usage: scripts/test.sh [${all[*]// /|}]..." >&2; exit 2 ;;
  esac
done

script_start=$(date +%s)
bash scripts/install-deps.sh
jobs="$(nproc)"

# The window tests need an X server; without a display a virtual one is started for the run.
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x720x24" "$@"
  else
    "$@"
  fi
}

# Each stage is one chain of commands: the first that fails ends the stage with its code.
run_stage() {
  case "$1" in
    debug | asan) bash scripts/build.sh "$1" && with_display ctest --preset "$1" -j "$jobs" ;;
    tsan) bash scripts/build.sh tsan && ctest --preset tsan -j "$jobs" ;;
    fuzz) bash scripts/fuzz.sh "${FUZZ_SECONDS:-25}" ;;
    web) bash scripts/web-test.sh ;;
    soak)
      # Seed 4 once left shoppers and thieves frozen at the shoppers' spawn point.
      local seed status=0
      for seed in ${SOAK_SEEDS:-1 4}; do
        bash scripts/soak "${SOAK_SECONDS:-1800}" "$seed" || status=$?
      done
      return "$status"
      ;;
  esac
}

report=()
failed=0
run_start=$(date +%s)
debug_took=""
skipped=0
for stage in "${stages[@]}"; do
  if [ "$budgeted" -eq 1 ] && [ "$stage" != debug ] && [ -n "$debug_took" ]; then
    left=$((budget_minutes * 60 - ($(date +%s) - script_start)))
    [ "$left" -ge 0 ] || left=0
    expected=$(awk -v d="$debug_took" -v s="${stage_share[$stage]}" 'BEGIN { printf "%d", d * s }')
    if [ "$expected" -gt "$left" ]; then
      line=$(printf 'stage %-5s skipped: it takes about %dm here, %dm%02ds are left of the %d-minute budget (%d cores)' \
        "$stage" $((expected / 60)) $((left / 60)) $((left % 60)) "$budget_minutes" "$(nproc)")
      echo "==== $line"
      report+=("$line")
      skipped=$((skipped + 1))
      continue
    fi
  fi
  echo "==== stage $stage"
  start=$(date +%s)
  rc=0
  run_stage "$stage" || rc=$?
  took=$(($(date +%s) - start))
  [ "$stage" != debug ] || debug_took="$took"
  if [ "$rc" -eq 0 ]; then verdict=passed; else verdict="FAILED (exit code $rc)"; failed=1; fi
  line=$(printf 'stage %-5s %s in %dm%02ds' "$stage" "$verdict" $((took / 60)) $((took % 60)))
  echo "==== $line"
  report+=("$line")
done

total=$(($(date +%s) - run_start))
echo "==== summary"
printf '%s\n' "${report[@]}"
printf '%d stage(s) run, %d skipped, in %dm%02ds\n' $((${#stages[@]} - skipped)) "$skipped" \
  $((total / 60)) $((total % 60))
exit "$failed"
