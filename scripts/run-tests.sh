#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAMOX_BUILD_DIR:-"$root/build"}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" "$@"
cd "$build"
# Twice as many cases as cores: the end-to-end races wait on the clock most of the time, and the
# other cases compute beside them.
ctest --output-on-failure -j "$((2 * $(nproc)))"
