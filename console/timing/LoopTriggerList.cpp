/*
 * Turns a loop trigger into eight finished texts as it arrives and keeps those rows, not the
 * trigger. MakeRow does the formatting, with the timeline's name looked up through a function the
 * caller gives; CellText later only hands out what was stored. A later change of units or decimals
 * therefore leaves older rows as they were.
 */
#include "console/timing/LoopTriggerList.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/ConversionHelper.h"
#include "core/model/DMLoopTrigger.h"

#include <cmath>
#include <cstdio>

namespace {

// More than 4 decimals are cut to 4; a time that cannot be formatted gives an empty cell.
std::string TimeText(int64_t time, unsigned decimals) {
    char text[40];
    const char* formatted =
        FormatTimeSpan(text, sizeof text, time, 0, decimals > 4 ? 4 : decimals, false);
    return formatted != nullptr ? formatted : "";
}

std::string TemperatureText(double celsius, const CConversionHelper* units) {
    char text[40];
    if (units != nullptr) {
        return units->FormatTemperature(text, sizeof text, celsius, true);
    }
    if (celsius == CConversionHelper::kNoTemperature || std::isnan(celsius)) {
        return "-";
    }
    // The literal is split because C is a hexadecimal digit: written together, the escape after
    // the degree sign would take it in.
    std::snprintf(text, sizeof text,
                  "%.1f \xC2\xB0"
                  "C",
                  celsius);
    return text;
}

}  // namespace

// Scales to the number shown and cuts the fraction off: 100 gives 574.71 and shows 574. The range
// is tested first because converting a double that does not fit an int is undefined; such values,
// infinities and NaN show a dash.
std::string LoopTriggerList::StrengthText(double strength) {
    const double shown = strength * kStrengthScale + kStrengthOffset;
    if (!std::isfinite(shown) || shown > 2147483647.0 || shown < -2147483648.0) {
        return "-";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(shown));
    return text;
}

LoopTriggerList::Row LoopTriggerList::MakeRow(const CDMLoopTrigger& trigger,
                                              const TimelineName& timelineName,
                                              const CConversionHelper* units,
                                              unsigned timeDecimals) {
    Row row;
    // One buffer serves several cells; each result is copied into its cell before the next call
    // writes over it.
    char text[64];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(trigger.GetNumber()));
    row[kNumberColumn] = text;
    row[kStrengthColumn] = StrengthText(trigger.GetStrength());
    row[kTemperatureColumn] = TemperatureText(trigger.GetTemperature(), units);
    row[kTimeOfDayColumn] = TimeText(trigger.GetTimeOfDay(), timeDecimals);
    row[kUtcColumn] = TimeText(trigger.GetUtcTime(), timeDecimals);
    row[kIdColumn] = FormatLongTransponderCode(text, sizeof text, trigger.GetCode());
    row[kDateColumn] = FormatIsoDate(text, sizeof text, trigger.GetTimeOfDay());
    const uint32_t timeline = trigger.GetDecoderId();
    // Without a timeline id or a lookup function the cell stays empty.
    if (timeline != kNoTimeline && timelineName) {
        row[kTimelineColumn] = timelineName(timeline);
    }
    return row;
}

std::string LoopTriggerList::CellText(size_t row, int column) const {
    // The column is tested for a negative value before the cast to an unsigned index.
    if (row >= m_rows.Size() || column < 0 || static_cast<size_t>(column) >= kColumns) {
        return {};
    }
    return m_rows.At(row)[static_cast<size_t>(column)];
}
