#pragma once

#include <cstdint>
#include <limits>
#include <memory>

class CBasePassing;
class CBaseSection;
class CLapRow;
class CRMSectionResult;
class CVxBuffer;

// One competitor's passage through one section of the track, from the passing at its entry
// timeline to the one at its exit timeline: the section time, the speed and the race time at
// the exit. A result that is never completed stays open, and once the competitor has been inside
// longer than the section's stop time-out it can be marked stopped.
//
// The section, the passings and the lap row are borrowed; the competitor's result row owns the
// result. Used on the result manager's thread.
class CSectionResult {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint32_t kPackedSize = 56;

    // Markers.
    static constexpr uint8_t kMarkerNone = 0;
    static constexpr uint8_t kMarkerPersonalBest = 3;
    static constexpr uint8_t kMarkerRunBest = 4;
    static constexpr uint8_t kMarkerPlain = 15;
    static constexpr uint8_t kMarkerNewest = 16;

    CSectionResult(const CBaseSection* section, uint32_t competitorId);
    ~CSectionResult();
    // A recalculation that resumes from a saved point of the run keeps a copy of what the
    // passings after that point may still change, and puts it back.
    std::unique_ptr<CSectionResult> SaveState() const {
        return std::unique_ptr<CSectionResult>(new CSectionResult(*this));
    }
    void RestoreState(const CSectionResult& saved) { *this = saved; }

    void SetEntry(const CBasePassing* entry) { m_entry = entry; }
    // Stores the exit passing and works out the section time, the speed and, with the
    // competitor's current lap, the race time at the exit.
    void Complete(const CBasePassing* exit, const CLapRow* lap);
    // Whether the competitor has been in the section longer than its stop time-out at `now` (a
    // time of day); never once completed or stopped, nor for a section without a time-out.
    bool IsStopTimeoutExceeded(int64_t now) const;

    // The result record with the competitor's laps and leader laps (16 bits of each travel).
    void Pack(CVxBuffer& buffer, uint32_t laps, uint32_t leaderLaps) const;
    void ToRecord(CRMSectionResult& record, uint32_t laps, uint32_t leaderLaps) const;

    // The section's order; 0 without a section.
    uint8_t GetOrder() const;
    // Section flag bits 1-3: speed shown alone, a stop section, the section that times pit stops.
    bool IsSpeedOnly() const;
    bool IsStopSection() const;
    bool IsPitTimeSection() const;

    const CBaseSection* GetSection() const { return m_section; }
    const CBasePassing* GetEntry() const { return m_entry; }
    const CBasePassing* GetExit() const { return m_exit; }
    // The lap under construction when the result was completed.
    const CLapRow* GetLap() const { return m_lap; }
    void SetLap(const CLapRow* lap) { m_lap = lap; }
    // From the entry to the exit; kNoTime until completed. Worked out when asked rather than
    // kept, as the passings do not change under a result (a changed passing recalculates).
    int64_t GetSectionTime() const;
    int64_t GetElapsedAtExit() const { return m_elapsedAtExit; }
    // Section length units per hour; 0 until completed, and for a time too short to give one.
    double GetSpeed() const;
    // The same for the section time given, which the caller has from GetSectionTime: a view
    // that shows both then reads the passings once.
    double GetSpeed(int64_t sectionTime) const;
    uint8_t GetMarker() const { return m_marker; }
    void SetMarker(uint8_t marker) { m_marker = marker; }
    bool IsStopped() const { return m_stopped != 0; }
    void SetStopped(bool stopped) { m_stopped = stopped ? 1 : 0; }
    uint32_t GetCompetitorId() const { return m_competitorId; }

private:
    // Copies only for the saved state of a recalculation.
    CSectionResult(const CSectionResult&) = default;
    CSectionResult& operator=(const CSectionResult&) = default;

    bool HasSectionFlag(uint8_t flag) const;

    const CBaseSection* m_section;
    const CBasePassing* m_entry = nullptr;
    const CBasePassing* m_exit = nullptr;
    const CLapRow* m_lap = nullptr;
    int64_t m_elapsedAtExit = kNoTime;
    uint8_t m_marker = kMarkerNone;
    uint8_t m_stopped = 0;
    uint32_t m_competitorId;
};
