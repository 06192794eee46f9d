#pragma once

#include "server/results/LapRowStore.h"
#include "server/results/ResultRowFigures.h"
#include "server/results/ResultTimes.h"
#include "server/results/SectionResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBaseSection;
class CBasePassing;
class CBaseTimeline;
class CDriverResult;
class CLapRow;
class CPitResult;
class CResultTableInterface;
class CRowMessageSink;
class CTheMatrix;
class CTrackResult;
struct CResultRowCheckpoint;

// Everything the result calculation knows of one competitor in one run: its lap rows and the lap
// under construction, the figures the result views show (laps, last and best laps, elapsed
// time, distance, pace), pit stops, stints and drivers, the positions and differences the table
// writes, the display markers and the competitor's progress round the track.
//
// The run's result table makes one row per competitor, hands it every passing of the
// competitor, ranks the rows and resets them before a full recalculation. The row owns its lap
// rows, pit stops, stints and driver results; the table, competitor, rule table and sink are
// borrowed. Times are microseconds, kNoTime when unset. Used on the result manager's thread.
class CResultRow : private CResultRowFigures {
public:
    static constexpr int64_t kNoTime = ResultTimes::kNoTime;
    static constexpr uint16_t kNoPosition = 0xFFFF;
    // The difference to the row behind when no row follows: low word all ones, high word 0xFFFF.
    static constexpr int64_t kNoRowBehind = 0x0000FFFFFFFFFFFFLL;
    // A pit marker lasts this long after pit in or pit out.
    static constexpr int64_t kPitMarkerTime = 30'000'000;
    // A lap passing closer than this to the last lap's passing is the competitor's second
    // transponder.
    static constexpr int64_t kSecondTransponderWindow = 2'000'000;
    static constexpr uint8_t kNoDriver = 255;

    // Position kinds.
    static constexpr int kOverall = 0;
    static constexpr int kOverallBestLap = 1;
    static constexpr int kClass = 2;
    static constexpr int kClassBestLap = 3;
    static constexpr int kKinds = 4;

    // Markers by position kind.
    static constexpr uint8_t kMarkerNone = 0;
    static constexpr uint8_t kMarkerSame = 1;
    static constexpr uint8_t kMarkerTwoLapsDown = 2;
    static constexpr uint8_t kMarkerLapsDown = 3;
    static constexpr uint8_t kMarkerGained = 4;
    static constexpr uint8_t kMarkerLost = 5;
    static constexpr uint8_t kMarkerFinished = 6;
    static constexpr uint8_t kMarkerPitLane = 7;
    static constexpr uint8_t kMarkerPitIn = 11;
    static constexpr uint8_t kMarkerPitOut = 12;
    // Lap and pit markers.
    static constexpr uint8_t kLapMarkerPersonalBest = 3;
    static constexpr uint8_t kLapMarkerBest = 4;
    static constexpr uint8_t kLapMarkerFaster = 5;
    static constexpr uint8_t kMarkerPlain = 15;
    static constexpr uint8_t kMarkerNewest = 16;
    static constexpr uint8_t kPitMarkerIn = 11;
    static constexpr uint8_t kPitMarkerOut = 18;

    // Progress round the track.
    static constexpr uint8_t kSequenceAhead = 0;
    static constexpr uint8_t kSequenceSeen = 1;
    static constexpr uint8_t kSequenceMissed = 2;

    // `table` is the run's result table, `competitor` the competitor of the row (null only in
    // the table's own placeholders), `rules` the rule table new lap rows read, `sink` where the
    // live messages and log lines go (null: nowhere).
    CResultRow(const CResultTableInterface* table, const CBaseCompetitor* competitor,
               const CTheMatrix* rules, CRowMessageSink* sink);
    virtual ~CResultRow();
    CResultRow(const CResultRow&) = delete;
    CResultRow& operator=(const CResultRow&) = delete;

    // Back to the state before the first passing: one lap under construction, the competitor's
    // corrections applied, one driver result per driver name.
    void Reset();
    void SetCompetitor(const CBaseCompetitor* competitor);

    // Takes one passing of the competitor at a timeline of the run's track. `flags` is the run's
    // flag and finish state (lap-row bits 16-21). Returns the lap row this passing completed
    // (null when none); `merged` is set when the passing was taken as the last lap's second
    // transponder.
    // The section results that became the competitor's best are added to `bestSections`.
    CLapRow* AddPassing(const CBasePassing& passing, const CBaseTimeline& timeline,
                        uint32_t flags, bool& merged,
                        std::vector<CSectionResult*>* bestSections = nullptr);

    // Markers that expire with time at `now` (a time of day); true when one changed.
    bool UpdateTimedState(int64_t now);
    // The position markers' countdown, run periodically in practice and qualifying runs; true
    // when the markers expired.
    bool UpdatePracticeState();
    // After a recalculation: true when the competitor is in the pit or has finished.
    bool CloseFigures();

    // Positions and differences, written by the table's ranking for hundreds of rows at every
    // lap that moves a row far: kept inline.
    void SetPosition(int kind, uint16_t position, bool mark, bool overtaken) {
        const size_t k = Kind(kind);
        uint16_t base = m_positions[k];
        if (mark && !overtaken) {
            base = m_positionsAtLap[k];
            m_positionsAtLap[k] = position;
            m_writtenSinceReset |= static_cast<uint16_t>(1u << (kWrittenPositionAtLap + k));
        }
        m_positions[k] = position;
        m_writtenSinceReset |= static_cast<uint16_t>(1u << (kWrittenPosition + k));
        if (base == kNoPosition || IsInPit(true) || !mark || m_currentLap == nullptr) {
            return;
        }
        if (position == base) {
            SetMarker(kind, kMarkerSame);
        } else if (position < base) {
            SetMarker(kind, kMarkerGained);
        } else {
            SetMarker(kind, kMarkerLost);
            if (k == kOverallBestLap) {
                m_markerCountdown = 5;
            }
        }
    }
    void SetDifferenceToLeader(int kind, int64_t value) { m_toLeader[Kind(kind)] = value; }
    void SetDifferenceToAhead(int kind, int64_t value) { m_toAhead[Kind(kind)] = value; }
    void SetDifferenceToBehind(int kind, int64_t value) {
        const size_t k = Kind(kind);
        m_toBehind[k] = value;
        m_writtenSinceReset |= static_cast<uint16_t>(1u << (kWrittenToBehind + k));
    }
    void SetAllMarkers(uint8_t value) {
        m_markers.fill(value);
        m_markerExpired = 0;
    }
    void SetMarker(int kind, uint8_t value) {
        m_markers[Kind(kind)] = value;
        m_markerExpired = 0;
    }
    // Makes `lap` the row from which elapsed times run, when it has rule bit 2 and an elapsed
    // time.
    void SetReferenceLap(const CLapRow* lap);

    // The competitor's best and last result of the section of that order; null out of range.
    const CSectionResult* GetBestSectionResult(size_t order) const;
    const CSectionResult* GetSectionResult(size_t order) const;
    const CSectionResult* GetOpenStopSection() const { return m_openStopSection; }
    // Every section result the row made, in the order they were opened.
    const std::deque<CSectionResult>& GetSectionResults() const {
        return m_sectionResults;
    }

    // kNoTime without counted lap times.
    int64_t GetAverageLapTime() const;
    // The lap the competitor was on when the leader had `leaderLaps` laps; a competitor without a
    // lap gives its empty lap under construction, and the log says so.
    const CLapRow* GetLapAtLeadLap(uint32_t leaderLaps);
    int64_t GetPitOutTime() const;
    bool IsOverdue(int64_t now) const;
    int64_t GetCurrentStintTime(int64_t now) const;
    int64_t GetTotalStintTime(int64_t now) const;
    uint8_t GetLapMarker() const;
    // Made on first use.
    CDriverResult* GetDriverResult(uint8_t driver, bool countFirstLaps);
    // By driver index.
    const std::map<uint8_t, std::unique_ptr<CDriverResult>>& GetDriverResults() const {
        return m_drivers;
    }
    const CDriverResult* FindDriverResult(uint8_t driver) const;

    bool IsFinished() const { return m_markers[0] == kMarkerFinished; }
    bool IsAtPitOut() const { return m_markers[0] == kMarkerPitOut; }
    // Markers 7, 11 and 12; a finished competitor counts when `finishedCounts`.
    bool IsInPit(bool finishedCounts) const {
        const uint8_t marker = m_markers[0];
        return marker == kMarkerPitLane || marker == kMarkerPitIn || marker == kMarkerPitOut ||
               (finishedCounts && marker == kMarkerFinished);
    }
    bool UsesSelectedTransponderOnly() const;

    const CBaseCompetitor* GetCompetitor() const { return m_competitor; }
    int32_t GetCompetitorId() const { return m_competitorId; }
    const CResultTableInterface* GetTable() const { return m_table; }

    uint32_t GetLaps() const { return m_laps; }
    uint32_t GetLeaderLaps() const { return m_leaderLaps; }
    // The table's leader laps at the row's last passing.
    void SetLeaderLaps(uint32_t laps) { m_leaderLaps = laps; }
    uint32_t GetLapsLed() const { return m_lapsLed; }
    void SetLapsLed(uint32_t laps) { m_lapsLed = laps; }
    int64_t GetElapsedTime() const { return m_elapsedTime; }
    int64_t GetLastTimedPassing() const { return m_lastTimedPassing; }
    int64_t GetBestLap() const { return m_bestLap; }
    int64_t GetBestLapRaw() const { return m_bestLapRaw; }
    double GetBestSpeed() const { return m_bestSpeed; }
    uint32_t GetBestLapNumber() const { return m_bestLapNumber; }
    int64_t GetBestLapTimeOfDay() const { return m_bestLapTimeOfDay; }
    int64_t GetSecondBestLap() const { return m_secondBestLap; }
    uint32_t GetSecondBestLapNumber() const { return m_secondBestLapNumber; }
    double GetSecondBestSpeed() const { return m_secondBestSpeed; }
    int64_t GetLastLap() const { return m_lastLap; }
    int64_t GetPreviousLap() const { return m_previousLap; }
    int64_t GetLapBeforePrevious() const { return m_lapBeforePrevious; }
    double GetLastSpeed() const { return m_lastSpeed; }
    int32_t GetLastTransponder() const { return m_lastTransponder; }
    uint8_t GetLastDriver() const { return m_lastDriver; }
    double GetDistance() const { return m_distance; }
    int64_t GetPace() const { return m_pace; }
    uint8_t GetPitMarker() const { return m_pitMarker; }
    uint8_t GetRawLapMarker() const { return m_lapMarker; }
    uint8_t GetMarkerCountdown() const { return m_markerCountdown; }
    bool IsMarkerExpired() const { return m_markerExpired != 0; }
    void SetMarkerExpired() { m_markerExpired = 1; }
    uint16_t GetPitStops() const { return m_pitStopCount; }
    uint32_t GetLastPitLap() const { return m_lastPitLap; }
    uint16_t GetManualPassings() const { return m_manualPassings; }
    uint16_t GetPhotocellPassings() const { return m_photocellPassings; }
    uint32_t GetLastFlags() const { return m_lastFlags; }
    uint32_t GetLastRule() const { return m_lastRule; }
    bool HasCorrections() const { return m_hasCorrections != 0; }
    bool IsFinishCorrectionSet() const { return m_finishCorrectionSet != 0; }
    int64_t GetFinishCorrection() const { return m_finishCorrection; }

    uint16_t GetPosition(int kind) const { return m_positions[Kind(kind)]; }
    uint16_t GetPositionAtLap(int kind) const { return m_positionsAtLap[Kind(kind)]; }
    int64_t GetDifferenceToLeader(int kind) const { return m_toLeader[Kind(kind)]; }
    int64_t GetDifferenceToAhead(int kind) const { return m_toAhead[Kind(kind)]; }
    int64_t GetDifferenceToBehind(int kind) const { return m_toBehind[Kind(kind)]; }
    uint8_t GetMarker(int kind) const { return m_markers[Kind(kind)]; }
    bool IsClassified() const { return m_classified != 0; }
    void SetClassified(bool classified) { m_classified = classified ? 1 : 0; }

    const CLapRow* GetCurrentLap() const { return m_currentLap; }
    const CLapRow* GetReferenceLap() const { return m_referenceLap; }
    const CLapRow* GetLapUnderConstruction() const { return m_lapUnderConstruction; }
    // Every lap row, the lap under construction last.
    const CLapRowStore& GetLapRows() const { return m_lapRows; }
    const std::vector<std::unique_ptr<CPitResult>>& GetPitStopList() const { return m_pitStops; }
    const std::vector<std::unique_ptr<CTrackResult>>& GetStints() const { return m_stints; }
    const std::vector<uint8_t>& GetTrackSequence() const { return m_trackSequence; }
    const std::vector<uint8_t>& GetPitSequence() const { return m_pitSequence; }
    int32_t GetLastTrackIndex() const { return m_lastTrackIndex; }
    int32_t GetLastPitIndex() const { return m_lastPitIndex; }

    // The class lists of the competitor's class in the table (race order, best-lap order).
    void SetClassRows(std::vector<CResultRow*>* race, std::vector<CResultRow*>* bestLap) {
        m_classRaceRows = race;
        m_classBestLapRows = bestLap;
    }
    std::vector<CResultRow*>* GetClassRaceRows() const { return m_classRaceRows; }
    std::vector<CResultRow*>* GetClassBestLapRows() const { return m_classBestLapRows; }

    // The table's bookkeeping: whether the row sits in its changed rows or its rows with new
    // gaps (bits of the table's choosing), so that a move of many rows costs no lookups.
    uint8_t GetTableMarks() const { return m_tableMarks; }
    void SetTableMarks(uint8_t marks) { m_tableMarks = marks; }
    // The row's place in the table's corrected race order, which keeps no position of its own:
    // a lap finds the row there without a search of the list. Kept apart from the figures, so
    // that a row put back to a saved point keeps the place the table gave it since.
    uint32_t GetCorrectedPlace() const { return m_correctedPlace; }
    void SetCorrectedPlace(uint32_t place) { m_correctedPlace = place; }

    // While the table recalculates it feeds the passings again silently.
    void SetLiveMessagesOff(bool off) { m_liveMessagesOff = off ? 1 : 0; }

    // A recalculation saves the row at one point of the run and may later resume from there:
    // SaveState keeps what the passings after that point may change, RestoreState puts the row
    // back as a recalculation fed the same passings up to that point leaves it, keeping what a
    // recalculation keeps from before (the table's marks, and the positions, differences to the
    // row behind and pit marker it has not written since its reset). Restoring fails, and
    // changes nothing, when the row no longer holds what was saved.
    void SaveState(CResultRowCheckpoint& saved) const;
    bool RestoreState(const CResultRowCheckpoint& saved);
    // The correction best lap makes a row's figures hang on whether it had laps before.
    bool HasCorrectionBestLap() const { return m_hasCorrections != 0 && m_correctionBestLap != 0; }

private:
    static size_t Kind(int kind) { return static_cast<size_t>(kind) & 3; }
    static_assert(kKinds == kFigureKinds && kMarkerPlain == kPlainMarker &&
                  kNoDriver == kNoDriverIndex);
    bool TryMergeSecondTransponder(const CBasePassing& passing);
    void CompleteLap(const CBasePassing& passing, const CBaseTimeline& timeline,
                     const CLapRow* previous, uint32_t flags, bool& closeStint, bool& openStint);
    void AfterLapUpdate(CLapRow* lap, const CBaseTimeline& timeline, bool& openStint);
    void ApplyLap(const CLapRow* lap);
    void UpdatePitLane(const CBaseTimeline& timeline);
    void UpdateSections(const CBasePassing& passing, const CBaseTimeline& timeline,
                        uint32_t flags, std::vector<CSectionResult*>* bestSections);
    void CompleteSection(const CBaseSection& section, const CBasePassing& passing,
                         uint32_t flags, std::vector<CSectionResult*>* bestSections);
    void OpenSection(const CBaseSection& section, const CBasePassing& passing);
    // Open and last results of every stop section go.
    void ClearStopSections(bool open);
    bool EntersAtLapCounter(const CBaseSection& section) const;
    // Entry and exit both in the pit lane.
    bool LiesInPitLane(const CBaseSection& section) const;
    // Back on the track: the open result of a section that lies in the pit lane lost its exit.
    void DropOpenPitLaneSections();
    void SendSectionResult(const CSectionResult& result) const;
    void UpdateStint(const CBasePassing& passing, bool openStint, bool closeStint);
    void UpdateSequence(int64_t time, const CBaseTimeline& timeline);
    void SendTimelinePassing(const CBasePassing& passing, const CBaseTimeline& timeline,
                             uint32_t flags) const;
    void Log(int level, const std::string& line) const;
    // A new lap under construction at the end of the lap rows.
    CLapRow* AddLap();
    bool CountsFirstLap() const;
    uint32_t RunFlags() const;

    CLapRowStore m_lapRows;
    std::vector<std::unique_ptr<CPitResult>> m_pitStops;
    std::map<uint8_t, std::unique_ptr<CDriverResult>> m_drivers;
    std::vector<std::unique_ptr<CTrackResult>> m_stints;
    // By value, in blocks: a long run gives a competitor thousands of section results, and an
    // allocation and an owning pointer of their own would add a third to each. Results never
    // move once made, so the pointers to them stay good.
    std::deque<CSectionResult> m_sectionResults;
    std::vector<CSectionResult*> m_openSections;
    std::vector<CSectionResult*> m_bestSections;
    std::vector<CSectionResult*> m_lastSections;
    std::vector<uint8_t> m_trackSequence;
    std::vector<uint8_t> m_pitSequence;
    uint32_t m_correctedPlace = 0;
};
