#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over our own sources in core/, feeds/, server/ and
# platform/, from a build folder's compile_commands.json. It takes a while, so CI does not run
# it; run it before landing changes to those folders.
# Usage: scripts/run-clang-tidy.sh [build-dir] [jobs] [files...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
jobs=${2:-3}
shift $(( $# > 2 ? 2 : $# )) || true
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "clang-tidy is not installed (Debian: clang-tidy)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure the build first (scripts/build.sh)" >&2
    exit 2
fi
cd "$root"
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'core/*.cpp' 'feeds/*.cpp' 'server/*.cpp' 'platform/*.cpp')
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${files[@]}" |
    xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet 2>/dev/null >"$out" || true
if grep -qE '(warning|error):' "$out"; then
    grep -E -A3 '(warning|error):' "$out"
    echo "clang-tidy: $(grep -cE '(warning|error):' "$out") findings" >&2
    exit 1
fi
echo "clang-tidy: clean (${#files[@]} files)"
