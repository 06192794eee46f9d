#pragma once

#include "core/comm/ResultManagerPayloads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class CBasePassing;
class CBaseTimeline;
class CResultRow;
class CResultTableInterface;
class CSectionResult;
class CTheMatrix;
class CVxBuffer;
struct RMLapRow;

// One timeline passing of a competitor as the result calculation sees it: a crossing of a
// lap-counter timeline that closes a lap, a flag change of the passing stream, or a photocell or
// camera passing waiting for its transponder. It keeps the passing's data, what follows from it
// and from the competitor's previous lap (lap number, lap time, elapsed race time, speed), the
// flag word that classifies it and the rule word that says what it counts for.
//
// A row is made empty, filled once by one of the three Init calls, and afterwards changed only
// by the passing queue (photocell time, queue state, passing time) and SetSecondTransponder.
// While a competitor's lap is under construction the row collects the passings at each timeline
// and the sections completed during the lap.
//
// Times are microseconds, kNoTime when unset; times of day count from midnight of 1 January
// 1970, local time. Used on the result manager's thread.
class CLapRow {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    // Bytes of the lap record.
    static constexpr uint32_t kPackedSize = 94;
    // Bytes of a lap-list payload besides its records: the run id and the count.
    static constexpr uint32_t kListOverhead = 8;

    // Flag word. Bits 0-7 are the passing's own bits; the rules add bits 0 and 1.
    static constexpr uint32_t kFlagRemoved = 0x1;  // made under red while red deletes passings
    static constexpr uint32_t kFlagInvalid = 0x2;  // too short, under red, or another transponder
    static constexpr uint32_t kKindShift = 2;
    static constexpr uint32_t kKindMask = 0x7 << kKindShift;
    static constexpr uint32_t kFlagAccepted = 0x40;  // exempt from the red and transponder rules
    // The low byte of the passing's calculated bits sits in bits 8-15; this one marks the pit.
    static constexpr uint32_t kCalculatedShift = 8;
    static constexpr uint32_t kFlagPit = 0x800;
    static constexpr uint32_t kFlagKindShift = 16;
    static constexpr uint32_t kFlagKindMask = 0x7 << kFlagKindShift;
    static constexpr uint32_t kFinishKindShift = 19;
    static constexpr uint32_t kFinishKindMask = 0x7 << kFinishKindShift;
    static constexpr uint32_t kFlagDriverChanged = 0x400000;

    // Passing kinds (flag bits 2-4).
    static constexpr uint32_t kKindDecoder = 0;
    static constexpr uint32_t kKindPhotocell1 = 1;
    static constexpr uint32_t kKindPhotocell2 = 2;
    static constexpr uint32_t kKindManual = 3;
    static constexpr uint32_t kKindFlag = 4;
    static constexpr uint32_t kKindCamera = 6;

    // Flag kinds (flag bits 16-18).
    static constexpr uint32_t kWarmUp = 0;
    static constexpr uint32_t kGreen = 1;
    static constexpr uint32_t kYellow = 2;
    static constexpr uint32_t kNotCountingYellow = 3;
    static constexpr uint32_t kRed = 4;

    // Finish kinds (flag bits 19-21).
    static constexpr uint32_t kFinishNormal = 0;
    static constexpr uint32_t kFinishWhite = 1;
    static constexpr uint32_t kFinished = 2;
    static constexpr uint32_t kFinishExtra = 3;  // a passing after the finish

    // Rule word.
    static constexpr uint32_t kRuleCounts = 0x1;   // the lap number goes up
    static constexpr uint32_t kRuleBestLap = 0x2;  // may be a best lap, enters the average
    static constexpr uint32_t kRuleElapsed = 0x4;  // the elapsed time advances to this passing

    // Queue states.
    static constexpr uint32_t kQueueNone = 0;
    static constexpr uint32_t kQueueMatched = 1;
    static constexpr uint32_t kQueueTimedOut = 3;

    // What a row takes when it is made and keeps unchanged: its result row and competitor, the
    // table and the rules, the track length (speeds follow from the length the row took) and
    // how many timeline and section slots the track gave it. A competitor's rows made under the
    // same ones share them (see CLapRowStore); the links outlive the rows that point at them.
    struct Links {
        const CResultTableInterface* table = nullptr;
        const CTheMatrix* rules = nullptr;
        CResultRow* resultRow = nullptr;
        double trackLength = 0.0;
        int32_t competitorId = -1;
        uint16_t timelineSlots = 0;
        uint16_t sectionSlots = 0;

        // The same values, the track length bit for bit.
        bool Same(const Links& other) const;
    };
    // The links of a row of the result row `row` (null for unknown transponders, flags and
    // photocells) and competitor `competitorId` (-1 without), made now: the track length and
    // the slots from the table's track (none without a table).
    static Links MakeLinks(CResultRow* row, int32_t competitorId,
                           const CResultTableInterface* table, const CTheMatrix* rules);

    // For the table's empty row and placeholders: no links.
    CLapRow();
    // A row with links of its own (see MakeLinks). Neither the result row, the table nor the
    // rules are owned.
    CLapRow(CResultRow* row, int32_t competitorId, const CResultTableInterface* table,
            const CTheMatrix* rules);
    // The links are `links` (not owned; null for none), and the timeline and section slots lie
    // in `slotSpace` (`slotSpaceSize` of them, not owned, kept while the row lives) when they
    // are enough, else on the heap: the result rows carve them from the blocks that hold their
    // lap rows.
    CLapRow(const Links* links, const void** slotSpace, size_t slotSpaceSize);
    ~CLapRow();
    CLapRow(const CLapRow&) = delete;
    CLapRow& operator=(const CLapRow&) = delete;
    // The slots a row of this run needs: one for each timeline and each lap section of the
    // track (none without a table).
    static size_t SlotsFor(const CResultTableInterface* table);

    // A lap from a timeline passing. `previous` is the competitor's previous lap (null for the
    // first), `flags` the run's flag and finish state (bits 16-21), `start` the lap from which
    // the elapsed time runs (null while the race clock has not started).
    void InitFromPassing(const CBasePassing& passing, const CLapRow* previous, uint32_t flags,
                         const CLapRow* start);
    // A flag row from a flag record of the passing stream; `current` is the flag row in force.
    void InitFromFlagPassing(const CBasePassing& passing, const CLapRow* current,
                             const CLapRow* start);
    // A photocell or camera passing that has no competitor: its time waits as the photocell time.
    void InitFromPhotocellPassing(const CBasePassing& passing, uint32_t flags);
    // A second transponder of the competitor crossed the line just after this lap's passing.
    void SetSecondTransponder(const CBasePassing& passing);
    // What a recalculation saves of a row that later passings may change, and puts back.
    void RestoreSecondTransponder(uint32_t transponder, int64_t time);
    // The timeline and section slots, in that order.
    std::vector<const void*> SaveSlots() const;
    void RestoreSlots(const std::vector<const void*>& slots);

    // The lap record: 94 bytes, little-endian, ids first. Unpack reads what follows the two ids
    // (the caller reads the passing id, and the competitor id is the server's own); a short
    // buffer fails it and leaves the row unchanged.
    void Pack(CVxBuffer& buffer) const;
    bool Unpack(CVxBuffer& buffer);
    uint32_t GetPackedSize() const { return kPackedSize; }
    // A lap-list payload: the run id, the count and the records of the non-null rows, in one
    // allocation made beforehand.
    static void PackList(CVxBuffer& buffer, uint32_t runId, std::span<const CLapRow* const> rows);
    // The non-null rows among them.
    static uint32_t CountRows(std::span<const CLapRow* const> rows);
    // One piece of a whole lap list (RM_LapRowsPiece): the head, then the records of the next
    // head.count non-null rows from `next` on, in one allocation made beforehand; `next` moves
    // past them.
    static void PackPiece(CVxBuffer& buffer, const RMLapRowPiece& head,
                          std::span<const CLapRow* const> rows, size_t& next);
    // A whole lap list of more than `rowsPerPiece` non-null rows as pieces of that many (the
    // last holds the rest): each written into the message `make()` gives and handed to
    // `send(message)` as soon as it is written, in order. False, nothing made, for a shorter
    // list, which goes whole (PackList).
    template <typename Make, typename Send>
    static bool PackPieces(uint32_t runId, std::span<const CLapRow* const> rows,
                           uint32_t rowsPerPiece, Make&& make, Send&& send) {
        RMLapRowPiece head;
        head.runId = runId;
        head.total = CountRows(rows);
        if (rowsPerPiece == 0 || head.total <= rowsPerPiece) {
            return false;
        }
        size_t next = 0;
        for (head.first = 0; head.first < head.total; head.first += head.count) {
            head.count = std::min(rowsPerPiece, head.total - head.first);
            auto piece = make();
            PackPiece(*piece, head, rows, next);
            send(std::move(piece));
        }
        return true;
    }
    // The record in the form both ends of the lap views share.
    void ToRecord(RMLapRow& record) const;

    // Slots of the lap under construction. Out-of-range orders and indexes give null or
    // kNoTime and store nothing.
    void SetTimelinePassing(const CBaseTimeline& timeline, const CBasePassing* passing);
    const CBasePassing* GetTimelinePassing(size_t order) const;
    int64_t GetTimelineTime(size_t order) const;
    size_t GetTimelineCount() const { return m_links != nullptr ? m_links->timelineSlots : 0; }
    void SetSectionResult(size_t index, CSectionResult* result);
    CSectionResult* GetSectionResult(size_t index) const;
    size_t GetSectionCount() const { return m_links != nullptr ? m_links->sectionSlots : 0; }

    // The table starts the race clock at this row.
    void ClearElapsedTime() { m_elapsedTime = 0; }
    int64_t GetElapsedTime() const { return m_elapsedTime; }
    uint32_t GetLapNumber() const { return m_lapNumber; }
    int64_t GetLapTime() const { return m_lapTime; }
    // Track length units per hour over the lap; 0 without a lap time.
    double GetSpeed() const;
    int64_t GetPassingTime() const { return m_passingTime; }
    // The passing queue gives a timed-out photocell its photocell time, and clears the passing
    // time of one whose late partner arrived.
    void SetPassingTime(int64_t time) { m_passingTime = time; }
    int64_t GetPhotocellTime() const { return m_rare ? m_rare->photocellTime : kNoTime; }
    void SetPhotocellTime(int64_t time);
    uint32_t GetQueueState() const { return m_queueState; }
    void SetQueueState(uint32_t state) { m_queueState = static_cast<uint8_t>(state); }
    // The run's leader laps when the row was made; the table stamps them.
    uint32_t GetLeaderLaps() const { return m_leaderLaps; }
    void SetLeaderLaps(uint32_t laps) { m_leaderLaps = laps; }

    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetRuleWord() const { return m_ruleWord; }
    bool HasRule(uint32_t bit) const { return (m_ruleWord & bit) != 0; }
    uint32_t GetPassingKind() const { return (m_flags & kKindMask) >> kKindShift; }
    // Kinds 1, 2 and 6.
    bool IsPhotocell() const;
    bool IsRemoved() const { return (m_flags & kFlagRemoved) != 0; }
    bool IsPitPassing() const { return (m_flags & kFlagPit) != 0; }
    uint32_t GetFlagKind() const { return (m_flags & kFlagKindMask) >> kFlagKindShift; }
    uint32_t GetFinishKind() const { return (m_flags & kFinishKindMask) >> kFinishKindShift; }

    int32_t GetPassingId() const { return m_passingId; }
    int32_t GetCompetitorId() const { return m_links != nullptr ? m_links->competitorId : -1; }
    CResultRow* GetResultRow() const { return m_links != nullptr ? m_links->resultRow : nullptr; }
    // -1 when the passing has none.
    uint32_t GetTransponder() const { return m_transponder; }
    uint32_t GetSecondTransponder() const { return m_rare ? m_rare->secondTransponder : 0; }
    int64_t GetSecondPassingTime() const { return m_rare ? m_rare->secondPassingTime : kNoTime; }
    uint8_t GetDriver() const { return m_driver; }
    uint32_t GetTimelineId() const { return m_timelineId; }
    uint16_t GetHits() const { return m_hits; }
    uint16_t GetStrength() const { return m_strength; }
    uint8_t GetNoise() const { return m_noise; }
    int64_t GetRtcTime() const { return m_rtcTime; }
    int64_t GetUtcTime() const { return m_utcTime; }
    int32_t GetTimeCorrection() const { return m_timeCorrection; }
    double GetTrackLength() const { return m_links != nullptr ? m_links->trackLength : 0.0; }

private:
    // Values few rows hold: a second transponder and a photocell's time.
    struct Rare {
        int64_t secondPassingTime = kNoTime;
        int64_t photocellTime = kNoTime;
        uint32_t secondTransponder = 0;
    };
    // What the ownership bits say the row owns itself.
    static constexpr uint8_t kOwnsSlots = 0x1;
    static constexpr uint8_t kOwnsLinks = 0x2;

    // The timeline and section slots the links give the row, emptied: in `slotSpace` when it
    // holds them, else the row's own.
    void TakeSlots(const void** slotSpace, size_t slotSpaceSize);
    size_t SlotCount() const { return GetTimelineCount() + GetSectionCount(); }
    Rare& MakeRare();
    const CResultTableInterface* Table() const {
        return m_links != nullptr ? m_links->table : nullptr;
    }
    const CTheMatrix* Rules() const { return m_links != nullptr ? m_links->rules : nullptr; }
    void SetFinishKind(uint32_t kind);
    void SetFlagKind(uint32_t kind);
    // The lap number, with the finish of a staggered start on the distance, and the lap time.
    void ComputeLapNumber(const CLapRow* previous);
    void FromRecord(const RMLapRow& record);
    static void SlotCounts(const CResultTableInterface* table, uint16_t& timelineSlots,
                           uint16_t& sectionSlots);
    // Run settings read through the table; a row without one reads an empty run.
    uint32_t RunFlags() const;

    // Largest fields first, so that no padding sits between them: a run holds up to a million
    // lap rows, each sized to what nearly all of them hold (104 bytes).
    // Owned only when m_owns has kOwnsLinks; null for a row without links.
    const Links* m_links = nullptr;
    // One array for both kinds of slots: first the passing of this lap at each timeline, by the
    // timeline's order (not owned), then the sections completed during this lap, by lap-section
    // index (the result row owns them). The row owns the array only when m_owns has
    // kOwnsSlots; otherwise it lies in the block of the result row's lap rows.
    const void** m_slots = nullptr;
    // Null while the row holds none of them.
    std::unique_ptr<Rare> m_rare;
    int64_t m_passingTime = kNoTime;
    int64_t m_rtcTime = kNoTime;
    int64_t m_utcTime = kNoTime;
    int64_t m_elapsedTime = kNoTime;
    int64_t m_lapTime = kNoTime;
    uint32_t m_transponder = 0;
    int32_t m_passingId = -1;
    uint32_t m_timelineId = 255;
    uint32_t m_lapNumber = 0;
    uint32_t m_leaderLaps = 0;
    int32_t m_timeCorrection = 0;
    uint32_t m_flags = 0;
    uint16_t m_ruleWord = 0;  // the rule table's words are 16 bits
    uint16_t m_hits = 0xFFFF;
    uint16_t m_strength = 0xFFFF;
    uint8_t m_driver = 255;
    uint8_t m_noise = 255;
    uint8_t m_queueState = kQueueNone;
    uint8_t m_owns = 0;
};
