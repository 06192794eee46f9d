#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
# Prints the CPU seconds (user + system) the build and the tests took: unlike their wall time,
# figures that depend little on how many cores ran them (scripts/ci-budget.sh reports them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAMOX_BUILD_DIR:-"$root/build"}

# children_cpu <variable>: the user and system seconds of every process this script has waited
# for so far. `times` runs in this shell itself: a subshell has waited for none of them.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
children_cpu() {
    times >"$cpu_file"
    printf -v "$1" '%s' "$(awk 'NR == 2 {
        for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); s[i] = t[1] * 60 + t[2] }
        printf "%.1f %.1f", s[1], s[2] }' "$cpu_file")"
}
# report <what> <cpu before> <cpu after>
report_cpu() {
    read -r user0 system0 <<<"$2"
    read -r user1 system1 <<<"$3"
    awk -v what="$1" -v u="$user1" -v u0="$user0" -v s="$system1" -v s0="$system0" \
        'BEGIN { printf "%s CPU: %.0f s user, %.0f s system\n", what, u - u0, s - s0 }'
}

"$root/scripts/install-deps.sh"
children_cpu before
"$root/scripts/build.sh" "$build" "$@"
children_cpu built
report_cpu build "$before" "$built"
cd "$build"
# Twice as many cases as cores: the end-to-end races wait on the clock most of the time, and the
# other cases compute beside them.
status=0
ctest --output-on-failure -j "$((2 * $(nproc)))" || status=$?
children_cpu tested
report_cpu test "$built" "$tested"
exit "$status"
