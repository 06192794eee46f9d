#!/usr/bin/env bash
# Refuses an include that runs up a layer. Includes are written from the source root
# ("core/model/Run.h"), so the folder of the included file names its layer:
#   platform             below everything of ours
#   core/foundation      platform only
#   core/kernel          foundation
#   core/model           foundation and kernel, and the header-only message id headers
#                        of core/comm (core/comm/<Module>MessageIds.h)
#   core/comm            foundation, kernel and model
#   feeds                core
#   server               core and feeds
#   distribution         core and feeds (the data feed, the online services, the upload)
#   tracksim             core only (the track simulator; no folder below the console includes it)
#   console              ui < controls < app < {monitor, decoders, championship}
#                        < {exchange, printing} < timing < events < setup < program: each
#                        folder refuses every folder to its right, and the folders in one pair
#                        of braces refuse each other
# and Qt only in the console, the UI platform layer and the server's tray front-end.
# Usage: scripts/check-layers.sh [source root]; prints each offending line, fails if any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Where Qt may be included (the folders, their tests and their benchmarks, and the tests that run
# the console against a real server).
qt_allowed='^(\./)?((tests/|bench/)?(console|platform/ui|server/tray)|tests/integration/console)/'

status=0

# refuse <folder> <regex of forbidden include paths> [regex of allowed exceptions]
refuse() {
    local folder=$1 forbidden=$2 allowed=${3:-}
    [ -d "$folder" ] || return 0
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($forbidden)" "$folder" || true)
    if [ -n "$allowed" ] && [ -n "$hits" ]; then
        hits=$(grep -vE "#[[:space:]]*include[[:space:]]*[\"<]($allowed)[\">]" <<<"$hits" || true)
    fi
    if [ -n "$hits" ]; then
        while IFS= read -r line; do
            echo "$line"
            echo "  ^ $folder may not include this: the include runs up a layer" >&2
        done <<<"$hits"
        status=1
    fi
}

refuse platform 'core/|feeds/|server/|console/|distribution/|tracksim/'
refuse core/foundation 'core/(kernel|model|comm)/|feeds/|server/|console/|distribution/|tracksim/'
refuse core/kernel 'core/(model|comm)/|feeds/|server/|console/|distribution/|tracksim/'
refuse core/model 'core/comm/|feeds/|server/|console/|distribution/|tracksim/' 'core/comm/[A-Za-z0-9_]+MessageIds\.h'
refuse core/comm 'feeds/|server/|console/|distribution/|tracksim/'
refuse feeds 'server/|console/|distribution/|tracksim/'
refuse server 'console/|distribution/|tracksim/'
refuse distribution 'server/|console/|tracksim/'
refuse tracksim 'platform/|feeds/|server/|console/|distribution/'
# The console's folders from the bottom up; folders in one entry are siblings.
console_layers=(ui controls app 'monitor decoders championship' 'exchange printing' timing events
    setup program)
for ((i = 0; i < ${#console_layers[@]}; i++)); do
    above=()
    for ((j = i + 1; j < ${#console_layers[@]}; j++)); do
        read -ra names <<<"${console_layers[j]}"
        above+=("${names[@]}")
    done
    read -ra siblings <<<"${console_layers[i]}"
    for folder in "${siblings[@]}"; do
        forbidden=("${above[@]}")
        for other in "${siblings[@]}"; do
            [ "$other" = "$folder" ] || forbidden+=("$other")
        done
        [ ${#forbidden[@]} -gt 0 ] || continue
        refuse "console/$folder" "console/($(IFS='|'; echo "${forbidden[*]}"))/"
    done
done

# Qt headers: <QString>, <QtCore/...>
qt_hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Z][A-Za-z0-9]*(\.h)?|Qt[A-Za-z0-9]*/[^>"]*)[>"]' \
    core feeds server platform distribution tracksim console tests bench 2>/dev/null |
    grep -vE "$qt_allowed" || true)
if [ -n "$qt_hits" ]; then
    while IFS= read -r line; do
        echo "$line"
        echo "  ^ Qt is for the console, the UI platform layer and the tray front-end only" >&2
    done <<<"$qt_hits"
    status=1
fi

if [ $status -ne 0 ]; then
    echo "check-layers: includes that run up a layer (see above)" >&2
fi
exit $status
