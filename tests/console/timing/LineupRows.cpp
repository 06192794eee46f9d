/*
 * Builds a lap row on the fixture's LapRow, turning seconds into microseconds after kStart and
 * adding the colour to the flags, whose colour bits must still be clear.
 */
#include "tests/console/timing/LineupRows.h"

#include "core/comm/RMLapViewRow.h"

namespace lineuprows {

RMLapRow Passing(uint32_t id, int32_t car, uint16_t lap, uint16_t leadLaps, double at,
                 uint32_t colour) {
    RMLapRow row = LapRow(id, kStart + static_cast<int64_t>(at * kSecond), car, 0,
                          1000 + static_cast<uint32_t>(car));
    row.lap = lap;
    row.leadLaps = leadLaps;
    row.flags |= colour << CRMLapViewRow::kColourShift;
    return row;
}

}  // namespace lineuprows
