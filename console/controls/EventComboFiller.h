#pragma once

#include "console/controls/RecordComboLine.h"

#include <cstdint>
#include <vector>

class CBaseDataCommInterface;

// The lines of the event selector: the top-level events of the store, newest first (equal dates
// by name), under one header line per year.
class EventComboFiller {
public:
    static constexpr int64_t kHeaderData = -1;
    static constexpr int kEventIndent = 3;

    // An event's line keeps its date in sight in a narrow box: its name is the part cut first.
    static std::vector<RecordComboLine> Fill(CBaseDataCommInterface& store);
};
