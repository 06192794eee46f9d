#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CBaseSection;
class CBlockArena;
class CBaseTimeline;

// What the rows of a run's result table read of their run: the run settings that decide how a
// lap counts, the transponder usage mode of the result manager's store and the figures of the
// run's track. The result table answers from its run; tests answer from a few fields, so the
// lap rules run without a data store.
//
// Used on the result manager's thread.
class CResultTableInterface {
public:
    virtual ~CResultTableInterface() = default;

    // The run's flag word (CBaseRun::kFlag...).
    virtual uint32_t GetRunFlags() const = 0;
    // CBaseRun::kFinish...
    virtual uint8_t GetFinishMethod() const = 0;
    // Laps.
    virtual uint16_t GetRaceDistance() const = 0;
    // Microseconds.
    virtual int64_t GetRaceTime() const = 0;
    // Microseconds; the largest int64 when the run sets none.
    virtual int64_t GetMinimumLapTime() const = 0;
    // TransponderUsage::GetMode of the result manager's store.
    virtual int64_t GetTransponderUsageMode() const = 0;

    // The run's track: 0 when the run has none.
    virtual double GetTrackLength() const = 0;
    virtual size_t GetTimelineCount() const = 0;
    // Sections of the lap, off the pit lane (the track's lap-section index counts them).
    virtual size_t GetLapSectionCount() const = 0;
    // Sections that touch the pit lane (the track's pit-section index counts them).
    virtual size_t GetPitSectionCount() const = 0;

    // What the result rows read besides the lap rules; a run without them answers the defaults.
    virtual uint32_t GetRunId() const { return 0; }
    virtual uint32_t GetEventId() const { return 0; }
    // Timelines of the pit lane (timeline flag 0x04), the others are the track's.
    virtual size_t GetPitTimelineCount() const { return 0; }
    // Order of the first pit-lane timeline and of the first track timeline after the pit exit;
    // 255 for none.
    virtual uint8_t GetFirstPitOrder() const { return 255; }
    virtual uint8_t GetFirstTrackOrderAfterPit() const { return 255; }
    // The track's sections in their order, and its timelines by id (null when unknown; named
    // apart from the run model's own FindTimeline, which the table must not hide).
    virtual size_t GetSectionCount() const { return 0; }
    virtual const CBaseSection* GetSectionAt(size_t /*index*/) const { return nullptr; }
    virtual const CBaseTimeline* FindTrackTimeline(uint32_t /*id*/) const { return nullptr; }
    // The store's "sections_times_under_red_flag" setting is 1.
    virtual bool CountsSectionTimesUnderRed() const { return false; }
    // Where the rows' lap rows take their memory; null: the general allocator.
    virtual std::shared_ptr<CBlockArena> GetLapRowArena() const { return nullptr; }
};
