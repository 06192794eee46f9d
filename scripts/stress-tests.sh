#!/usr/bin/env bash
# Runs the whole test suite again and again with more parallel tests than the machine has cores,
# so that tests that fail only on a busy machine show. Prints every failing test with the run it
# failed in, then a summary; exits 1 when any run had a failure. The suite must be built first
# (scripts/build.sh); each run's full output stays in <build>/stress-logs/run-<n>.log.
#
# Usage: scripts/stress-tests.sh [runs] [jobs]
#   runs  how many times the suite runs (default 10)
#   jobs  tests run at once (default three times the cores this process may use)
# The build folder is TRAMOX_BUILD_DIR, or build in the source tree. For a machine with two
# cores: taskset -c 0,1 scripts/stress-tests.sh 10 6
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAMOX_BUILD_DIR:-"$root/build"}
runs=${1:-10}
jobs=${2:-$((3 * $(nproc)))}

for value in "$runs" "$jobs"; do
    if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
        echo "stress-tests.sh: runs and jobs are positive whole numbers, not \"$value\"" >&2
        echo "usage: scripts/stress-tests.sh [runs] [jobs]" >&2
        exit 2
    fi
done
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "stress-tests.sh: no built suite in $build (run scripts/build.sh first)" >&2
    exit 2
fi

logs="$build/stress-logs"
mkdir -p "$logs"
echo "stress-tests.sh: $runs runs of the suite in $build, $jobs tests at once on $(nproc) cores"

failedRuns=0
declare -A failures=()
for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    started=$(date +%s)
    (cd "$build" && ctest -j "$jobs" --timeout 900 --output-on-failure) > "$log" 2>&1
    status=$?
    seconds=$(($(date +%s) - started))
    # ctest lists the failed tests after "The following tests FAILED:", one per line as
    # "<number> - <name> (<reason>)".
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log" |
             sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+).*$/\1/p')
    if [ "$status" -eq 0 ] && [ -z "$failed" ]; then
        echo "run $run: passed ($seconds s) $(grep -E 'tests passed' "$log")"
        continue
    fi
    failedRuns=$((failedRuns + 1))
    if [ -z "$failed" ]; then
        echo "run $run: FAILED ($seconds s) without a failed test named; see $log"
        failures["(ctest itself)"]+=" $run"
        continue
    fi
    while read -r name; do
        echo "run $run: FAILED $name"
        failures["$name"]+=" $run"
    done <<< "$failed"
    echo "run $run: ($seconds s) see $log"
done

echo "stress-tests.sh: $((runs - failedRuns)) of $runs runs passed"
for name in "${!failures[@]}"; do
    echo "  $name failed in run(s):${failures[$name]}"
done
[ "$failedRuns" -eq 0 ]
