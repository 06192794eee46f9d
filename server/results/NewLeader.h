#pragma once

#include <cstdint>

class CResultRow;

// One change of leader in the corrected race order: the row that took the lead, its laps, total
// time and the time of day of its last passing when it did.
struct CNewLeader {
    CResultRow* row = nullptr;
    uint32_t laps = 0;
    int64_t totalTime = 0;
    int64_t lastPassingTime = 0;
};
