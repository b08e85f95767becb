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
set -euo pipefail
cd "$(dirname "$0")/.."

all=(debug asan tsan fuzz soak web)
stages=("$@")
[ "${#stages[@]}" -gt 0 ] || stages=("${all[@]}")
for stage in "${stages[@]}"; do
  case " ${all[*]} " in
    *" $stage "*) ;;
    *) echo "usage: scripts/test.sh [${all[*]// /|}]..." >&2; exit 2 ;;
  esac
done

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
for stage in "${stages[@]}"; do
  echo "==== stage $stage"
  start=$(date +%s)
  rc=0
  run_stage "$stage" || rc=$?
  took=$(($(date +%s) - start))
  if [ "$rc" -eq 0 ]; then verdict=passed; else verdict="FAILED (exit code $rc)"; failed=1; fi
  line=$(printf 'stage %-5s %s in %dm%02ds' "$stage" "$verdict" $((took / 60)) $((took % 60)))
  echo "==== $line"
  report+=("$line")
done

total=$(($(date +%s) - run_start))
echo "==== summary"
printf '%s\n' "${report[@]}"
printf 'all %d stage(s) in %dm%02ds\n' "${#stages[@]}" $((total / 60)) $((total % 60))
exit "$failed"
