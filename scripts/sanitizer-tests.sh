#!/usr/bin/env bash
# Builds the suite with a sanitizer and runs all of it (or the tests a regular expression picks).
#
# Usage: scripts/sanitizer-tests.sh address|thread [ctest regex]
#   address  address + undefined-behaviour sanitizers, leak detection on (folder build-asan)
#   thread   thread sanitizer (folder build-tsan)
# The build folder is TRAMOX_BUILD_DIR when set. TRAMOX_SANITIZER_JOBS (default: the cores this
# process may use) is how many compiles and how many tests run at once. The benchmarks are not
# built: no test runs them. Waits and ctest's limits are stretched by TRAMOX_TEST_TIME_SCALE,
# 3 by default here, since instrumented code runs several times slower.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
case "$kind" in
    address) folder=build-asan ;;
    thread) folder=build-tsan ;;
    *)
        echo "usage: scripts/sanitizer-tests.sh address|thread [ctest regex]" >&2
        exit 2
        ;;
esac
build=${TRAMOX_BUILD_DIR:-"$root/$folder"}
jobs=${TRAMOX_SANITIZER_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTRAMOX_SANITIZE="$kind" -DTRAMOX_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"

# A report ends the program with a failure, so that ctest names the test that found it; the
# processes a test starts (server, console) inherit the same settings. Every process writes its
# address, leak and thread reports to a file of its own (sanitizer-reports/asan.<program>.<pid> or
# tsan.<pid> in the build folder): a started process's standard error goes into its test's
# transcript, printed only when the test fails, and one killed at the end of its test leaves no
# exit code, so its report would be seen nowhere else. The leak checker's count of the
# suppressions it used is no report but would leave a file for every console (print_suppressions).
# A process that crashes on purpose leaves none: its own fatal-signal handler takes the signal
# and ends it with the default action. GCC's undefined-behaviour runtime is a library of its own
# that keeps its reports on standard error whatever its log_path says (each ends its process with
# exit code 1): a process a test started through the test support leaves the standard error
# that holds one in the folder as well (ubsan.<program>.<pid>, TRAMOX_SANITIZER_REPORTS).
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
asan_defaults=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:print_suppressions=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan_defaults:log_path=$reports/asan:log_exe_name=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=0:second_deadlock_stack=1:log_path=$reports/tsan}
export TRAMOX_SANITIZER_REPORTS=$reports
export TRAMOX_TEST_TIME_SCALE=${TRAMOX_TEST_TIME_SCALE:-3}

cd "$build"
args=(--output-on-failure -j "$jobs")
if [ $# -gt 1 ]; then
    args+=(-R "$2")
fi
status=0
ctest "${args[@]}" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    echo "Sanitizer reports (one file a process, in $reports):" >&2
    for file in "$reports"/*; do
        echo "--- $file" >&2
        cat "$file" >&2
    done
    status=1
fi
exit "$status"
