#pragma once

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
    };
    // The values of a result, or of none.
    static Section MakeSection(const CSectionResult* result);

    // A competitor's laps at one notice.
    class Laps {
    public:
        // The lap's result of the lap section at `index`; none beyond the lap's sections.
        Section GetSection(size_t lap, size_t index) const;
        // The lap's time at each timeline of the track's list that is there, in list order.
        const int64_t* GetTimelineTimes(size_t lap) const {
            return m_timelineTimes.data() + lap * m_timelineCount;
        }
        size_t GetTimelineCount() const { return m_timelineCount; }

    private:
        friend class CLapValuesMemo;
        uint64_t m_notice = 0;
        // Where each lap's sections start in m_sections; one more entry at the end.
        std::vector<size_t> m_firstSection;
        std::vector<Section> m_sections;
        size_t m_timelineCount = 0;
        std::vector<int64_t> m_timelineTimes;
    };

    // The memo kept with the table, made on first use.
    static CLapValuesMemo& Of(CResultTable& table);

    // The laps of the row as the table holds them at its current notice, read now unless they
    // were read at this notice already.
    const Laps& GetLaps(const CResultRow& row, CBaseTrack* track, uint64_t notice);

private:
    std::unordered_map<int32_t, Laps> m_laps;
};
