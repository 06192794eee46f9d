#!/usr/bin/env bash
# The layer check on small source trees: one include each, and whether the check lets it pass.
# Usage: check-layers-test.sh <path of scripts/check-layers.sh>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect <pass|refuse> <file> <included path>
expect() {
    local want=$1 file=$2 included=$3 tree
    tree=$(mktemp -d "$work/tree.XXXXXX")
    mkdir -p "$tree/$(dirname "$file")"
    echo "#include \"$included\"" >"$tree/$file"
    local got=pass
    "$check" "$tree" >/dev/null 2>&1 || got=refuse
    if [ "$got" != "$want" ]; then
        echo "FAILED: $file including $included: expected $want, got $got"
        failures=$((failures + 1))
    fi
}

expect pass   console/app/A.cpp            console/controls/RMListCtrl.h
expect refuse console/app/A.cpp            console/timing/TimingManager.h
expect refuse console/app/A.h              console/program/ConsoleSubsystems.h
expect refuse console/controls/C.cpp       console/app/DialogLib.h
expect refuse console/ui/U.cpp             console/controls/RMListCtrl.h
expect pass   console/monitor/M.cpp        console/app/DialogLib.h
expect refuse console/monitor/M.cpp        console/decoders/D.h
expect refuse console/decoders/D.cpp       console/championship/C.h
expect refuse console/championship/C.cpp   console/monitor/M.h
expect refuse console/championship/C.cpp   console/timing/T.h
expect pass   console/exchange/X.cpp       console/championship/C.h
expect refuse console/exchange/X.cpp       console/printing/P.h
expect refuse console/championship/C.cpp   console/exchange/X.h
expect refuse console/exchange/X.cpp       console/timing/T.h
expect pass   console/timing/T.cpp         console/exchange/X.h
expect pass   console/timing/T.cpp         console/decoders/D.h
expect pass   console/timing/T.cpp         console/championship/C.h
expect refuse console/timing/T.cpp         console/events/E.h
expect pass   console/events/E.cpp         console/timing/T.h
expect refuse console/events/E.cpp         console/setup/S.h
expect pass   console/setup/S.cpp          console/events/E.h
expect refuse console/setup/S.cpp          console/program/ConsoleSubsystems.h
expect pass   console/program/main.cpp     console/setup/S.h
expect refuse core/comm/X.cpp              console/app/DialogLib.h
expect pass   distribution/protobuf/P.cpp  core/comm/VxView.h
expect pass   distribution/datafeed/D.cpp  feeds/transport/BaseTCPIPServer.h
expect refuse distribution/datafeed/D.cpp  server/app/FeedModule.h
expect refuse distribution/online/O.cpp    console/app/DialogLib.h
expect refuse distribution/upload/U.cpp    server/app/FeedModule.h
expect pass   console/app/A.cpp            distribution/online/HttpRequest.h
expect refuse core/comm/X.cpp              distribution/protobuf/TramoxViews.pb.h
expect refuse feeds/module/F.cpp           distribution/datafeed/D.h
expect refuse server/app/S.cpp             distribution/protobuf/TramoxViews.pb.h
expect pass   tracksim/T.cpp               core/foundation/ObjectVector.h
expect pass   tracksim/tool/main.cpp       tracksim/Core.h
expect refuse tracksim/T.cpp               server/app/FeedModule.h
expect refuse tracksim/T.cpp               feeds/module/F.h
expect refuse tracksim/T.cpp               distribution/online/HttpRequest.h
expect refuse tracksim/T.cpp               console/app/DialogLib.h
expect refuse tracksim/T.cpp               platform/ui/ZTypes.h
expect refuse tracksim/T.cpp               QString
expect refuse core/model/M.cpp             tracksim/Core.h
expect refuse platform/ui/U.cpp            tracksim/Core.h
expect refuse feeds/module/F.cpp           tracksim/Core.h
expect refuse server/app/S.cpp             tracksim/Core.h
expect refuse distribution/online/O.cpp    tracksim/Core.h
expect pass   console/tracksim/T.cpp       tracksim/Core.h

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "every case as expected"
