#pragma once

#include "console/timing/BoundedRing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CConversionHelper;
class CDMLoopTrigger;

// The rules of the loop trigger window without widgets: the eight cells of a trigger, made as it
// arrives, for the newest 10,000 triggers.
class LoopTriggerList {
public:
    static constexpr size_t kCapacity = 10000;
    static constexpr size_t kColumns = 8;
    static constexpr uint32_t kNoTimeline = 0xFFFFFFFF;
    static constexpr double kStrengthScale = 2.857142857142857;
    static constexpr double kStrengthOffset = 284.0 + 5.0;

    enum Column : int {
        kNumberColumn = 0,
        kIdColumn = 1,
        kTimeOfDayColumn = 2,
        kStrengthColumn = 3,
        kTemperatureColumn = 4,
        kUtcColumn = 5,
        kDateColumn = 6,
        kTimelineColumn = 7,
    };

    using Row = std::array<std::string, kColumns>;
    // The name of the timeline of that id in the track of the window's event; empty when there
    // is no event, no track or no such timeline.
    using TimelineName = std::function<std::string(uint32_t timelineId)>;

    // The trigger's cells. The timeline id is the record's last field; the temperature goes
    // through the console's units (null: degrees Celsius); times show the decimals given.
    static Row MakeRow(const CDMLoopTrigger& trigger, const TimelineName& timelineName,
                       const CConversionHelper* units, unsigned timeDecimals);
    static std::string StrengthText(double strength);

    // True when the oldest row was dropped to make room.
    bool Add(Row row) { return m_rows.Push(std::move(row)); }
    size_t Size() const { return m_rows.Size(); }
    // Empty for a row or column beyond the list.
    std::string CellText(size_t row, int column) const;

private:
    BoundedRing<Row> m_rows{kCapacity};
};
