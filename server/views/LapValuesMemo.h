#pragma once

#include "server/results/LapRow.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CBaseTrack;
class CResultRow;
class CResultTable;
class CSectionResult;

// What the lap views compare of each lap that lies far away in memory: the lap's section results
// (read through their passings) and its time at each timeline of the track. At one notice of kind
// 0 every lap view of a run rebuilds over the same table, so the first one to read a competitor's
// laps keeps these here and the others take them from here instead of reading every passing
// again. The memo is kept with the table and goes with it.
//
// A full recalculation makes every lap anew, most of them with the values they had. So each read
// is compared with the competitor's last one: a competitor whose laps and lap-wide values read
// the same keeps its version, and a view whose rows were filled at a read of that version may
// keep their cells without looking at the laps again.
//
// Used on the result manager's thread.
class CLapValuesMemo {
public:
    // One section result of a lap, as the cells use it.
    struct Section {
        int64_t time = 0;
        uint64_t speedBits = 0;
        bool hasResult = false;
        bool stopped = false;
        uint8_t marker = 0;
        bool operator==(const Section&) const = default;
    };
    // The values of a result, or of none.
    static Section MakeSection(const CSectionResult* result);

    // A competitor's laps at one notice.
    class Laps {
    public:
        // Every field of a lap that a lap view lists, orders or writes a cell from.
        struct LapFields {
            int64_t passingTime = 0;
            int64_t elapsedTime = 0;
            int64_t photocellTime = 0;
            int64_t lapTime = 0;
            // The lap's speed is its track length over its lap time.
            uint64_t trackLengthBits = 0;
            int32_t passingId = 0;
            int32_t competitorId = 0;
            uint32_t lapNumber = 0;
            uint32_t leaderLaps = 0;
            uint32_t flags = 0;
            uint32_t ruleWord = 0;
            uint16_t hits = 0;
            uint16_t strength = 0;
            uint8_t noise = 0;
            uint8_t driver = 0;
            // The result row's lap under construction.
            bool underConstruction = false;
            bool operator==(const LapFields&) const = default;

            // As the lap's own: a view lists and keys its rows from these while it has them,
            // without reading the lap itself again.
            bool IsRemoved() const { return (flags & CLapRow::kFlagRemoved) != 0; }
            bool HasRule(uint32_t bit) const { return (ruleWord & bit) != 0; }
            int32_t GetPassingId() const { return passingId; }
            int64_t GetLapTime() const { return lapTime; }
            uint32_t GetLapNumber() const { return lapNumber; }
            uint8_t GetDriver() const { return driver; }
        };
        // The lap's result of the lap section at `index`; none beyond the lap's sections.
        Section GetSection(size_t lap, size_t index) const;
        // The lap's time at each timeline of the track's list that is there, in list order.
        const int64_t* GetTimelineTimes(size_t lap) const {
            return m_read.timelineTimes.data() + lap * m_read.timelineCount;
        }
        size_t GetTimelineCount() const { return m_read.timelineCount; }
        // Changes whenever a read finds any value below other than the last read did; never 0,
        // and never the same for two memos or two competitors.
        uint64_t GetVersion() const { return m_version; }
        // The lap's own fields as read.
        const LapFields& GetLapFields(size_t lap) const { return m_read.laps[lap]; }

    private:
        friend class CLapValuesMemo;
        // What the lap views read of the result row itself.
        struct RowFields {
            const CResultRow* row = nullptr;
            int64_t bestLap = 0;
            int32_t bestLapPosition = 0;
            bool operator==(const RowFields&) const = default;
        };
        // The values read; the next read compares its values with them.
        struct Read {
            RowFields row;
            std::vector<LapFields> laps;
            // Where each lap's sections start in sections; one more entry at the end.
            std::vector<size_t> firstSection;
            std::vector<Section> sections;
            size_t timelineCount = 0;
            std::vector<int64_t> timelineTimes;
        };
        uint64_t m_notice = 0;
        uint64_t m_version = 0;
        Read m_read;
    };

    // The memo kept with the table, made on first use.
    static CLapValuesMemo& Of(CResultTable& table);

    // The laps of the row as the table holds them at its current notice, read now unless they
    // were read at this notice already.
    const Laps& GetLaps(const CResultRow& row, CBaseTrack* track, uint64_t notice);
    // The laps of the row when they were read at this notice already, else null (nothing is
    // read).
    const Laps* FindLaps(const CResultRow& row, uint64_t notice) const;

private:
    std::unordered_map<int32_t, Laps> m_laps;
};
