#pragma once

#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

#include <cstdint>

// A passing at the line given straight to a row, as the table's intake gives a lap: the lap it
// completes takes the table's leader laps (raised first when it leads), and the row moves up
// the table's lists.
inline void TakeLineLap(CResultTable& table, CResultRow& row, const CBasePassing& passing,
                        const CBaseTimeline& line, uint32_t flags) {
    bool merged = false;
    if (CLapRow* lap = row.AddPassing(passing, line, flags, merged)) {
        if (lap->GetLapNumber() > table.GetLeaderLaps()) {
            table.SetLeaderLaps(static_cast<uint16_t>(lap->GetLapNumber()));
        }
        lap->SetLeaderLaps(table.GetLeaderLaps());
        row.SetLeaderLaps(table.GetLeaderLaps());
    }
    table.RepositionAfterLap(&row);
}
