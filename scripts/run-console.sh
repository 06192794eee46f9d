#!/usr/bin/env bash
# Installs what is missing, builds and starts the operator console.
#   scripts/run-console.sh [host [keyword]]
# Without arguments the console starts the local server when none runs and shows the launchpad;
# with a host (and a console function: announcer, simulation, resultmonitor, diagnostics,
# appfeed; none for the administration) it runs that function against the server on the host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/tramox-console" "$@"
