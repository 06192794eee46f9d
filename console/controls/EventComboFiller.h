#pragma once

#include "console/controls/RecordComboLine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseDataCommInterface;

// The lines of the event selector: the top-level events of the store, newest first (equal dates
// by name), under one header line per year.
class EventComboFiller {
public:
    static constexpr int64_t kHeaderData = -1;
    static constexpr int kEventIndent = 3;

    static std::vector<RecordComboLine> Fill(CBaseDataCommInterface& store);
    // An event's line made to fit the width (measured by `measure`): the event's name is cut,
    // with an ellipsis, before its date is; a line that fits, or has no date, stays as it is.
    static std::string FitLine(const std::string& line, int width,
                               const std::function<int(const std::string&)>& measure);
};
