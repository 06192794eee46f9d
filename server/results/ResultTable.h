#pragma once

#include "core/foundation/BlockArena.h"
#include "core/foundation/IdMap.h"
#include "core/foundation/LargeBlockAllocator.h"
#include "server/results/LapRow.h"
#include "server/results/NewLeader.h"
#include "server/results/RMRun.h"
#include "server/results/ResultTableInterface.h"
#include "server/results/ResultTimes.h"
#include "server/results/RowMessageSink.h"
#include "server/results/UnrelatedTx.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBasePassing;
class CLapRow;
class CPassingQueue;
class CPointsSchemeLite;
class CRecordClients;
class CResultRow;
class CResultsObserver;
struct CResultTableCheckpoint;
class CSectionResult;
template <typename T>
class CObjectVector;

// The result calculation of one run: one result row per competitor and the ordered lists the
// views show. A lap moves its competitor's row up through the lists and the differences are
// worked out again below its new place; full sorts happen only when the lists are rebuilt.
//
// Differences are 64-bit: with bits 48-63 clear a time in microseconds, otherwise a lap count
// in bits 48-63 and a time part below.
//
// A table nobody watches (no results observer, no lap or passing subscriber) holds no rows and
// no passings. The first watcher activates it: the run's competitors are opened, rows made and
// the passings asked for; their arrival recalculates everything. From then on each new passing
// takes the incremental road, and whatever makes that road untrustworthy (a late passing,
// modified passings, changed competitors or run settings) schedules a full recalculation, run
// from the 200 ms tick. Used on the result manager's thread.
class CResultTable : public CRMRun, public CResultTableInterface, public CRowMessageSink {
public:
    using RowList = std::vector<CResultRow*>;
    // A run's million lap rows, and its passings in the order a recalculation takes them: an
    // array beyond the block pool's sizes is in huge pages, faulted in at once.
    using LapRowList = std::vector<CLapRow*, CLargeBlockAllocator<CLapRow*>>;
    using PassingOrder =
        std::vector<const CBasePassing*, CLargeBlockAllocator<const CBasePassing*>>;
    using ClassMap = std::map<std::string, std::unique_ptr<RowList>>;
    using DifferenceFunction = int64_t (*)(const CResultRow& ahead, const CResultRow& behind);
    using Comparison = int (*)(const CResultRow& a, const CResultRow& b);

    static constexpr int64_t kNoTime = ResultTimes::kNoTime;
    static constexpr int kLapShift = 48;
    static constexpr int64_t kTimePartMask = (int64_t{1} << kLapShift) - 1;

    CResultTable(CBaseModule* module, CBaseDataCommInterface* data);
    ~CResultTable() override;

    // The process-wide option: equal best laps are not told apart by the second best lap.
    static bool GetBestSkipSecondTime();
    static void SetBestSkipSecondTime(bool skip);

    void ScheduleRecalculation() override;
    // The run-level messages of the lap and passing views (run id read): subscriptions with
    // their first answer, operator edits, new passings from a console, unsubscriptions.
    std::unique_ptr<CMessage> HandleResultRequest(CMessage& message) override;
    void Tick() override;
    void DropSubscriber(uint16_t module, uint32_t process, ComputerId computer) override;

    // Activation and release. Activate reports whether the table can be active (the run's
    // event and track are known); the first watcher activates it. Release lets everything go
    // once nobody watches.
    bool Activate();
    void Release();
    bool IsActive() const { return m_active; }
    // Whether a results observer or a lap or passing subscriber is there.
    bool IsWatched() const;
    bool IsInitializing() const { return m_initializing != 0; }

    // The results subject: the first observer activates the table, the last one releases it.
    using CRMRun::Attach;
    using CRMRun::Detach;
    void Attach(CResultsObserver* observer) override;
    void Detach(CResultsObserver* observer) override;
    // The run's passing container tells the table before the run's passing observers.
    void Notify(int32_t kind, CObjectVector<CBasePassing>* passings,
                int64_t requestNumber) override;

    // Passing intake: new passings in the order given, one passing, one competitor lap.
    void AddPassings(CObjectVector<CBasePassing>& passings);
    CLapRow* ProcessPassing(const CBasePassing& passing);
    CLapRow* BuildLap(const CBasePassing& passing, uint32_t competitorId, uint32_t flagWord);
    // A passing older than the newest one seen schedules a recalculation four ticks later.
    void CheckOutOfSequence(const CBasePassing& passing);
    void OnPassingsModified(CObjectVector<CBasePassing>& passings);
    void OnPassingsReloaded();
    // Everything again from the run's passings, in time order; with notify the lap
    // subscribers and observers hear of it. With resume the calculation starts from the point
    // the last recalculation saved, when the passings before it and the settings are still
    // the same, and takes only the newer passings: the same result for a fraction of the work.
    void Recalculate(bool notify, bool resume = false);
    // How many of the newest passings a recalculation takes after the point it saves for a
    // later one to resume from: a late passing older than those recalculates from the start.
    // A negative count saves no point.
    static constexpr int64_t kDefaultResumePassings = 8192;
    void SetResumePassings(int64_t count) { m_resumePassings = count; }
    // The passings the last recalculation took, and how many recalculations resumed from a
    // saved point.
    size_t GetLastRecalculatedPassings() const { return m_lastRecalculatedPassings; }
    size_t GetResumedRecalculationCount() const { return m_resumedRecalculations; }
    // How many notices of kind 0 the results observers have had: the views that rebuild at one
    // notice all see the table as it stands then.
    uint64_t GetReloadNoticeCount() const { return m_reloadNotices; }
    // What the views keep with the table and share between them; the table only holds it, and
    // it goes with the table.
    std::shared_ptr<void>& ViewData() { return m_viewData; }
    void ResetResults(bool resize);
    void ClearResults();
    void UpdateTimedRowStates();
    void UpdatePracticeRows();

    // Operator edits from a lap view: a flag or manual passing, or changes to passings.
    void ApplyLapRowEdit(CMessage& message);
    void ApplyLapRowChanges(CMessage& message);

    // The run's competitor list changed.
    void OnCompetitorsAdded(int64_t requestNumber) override;
    void OnCompetitorsModified(int64_t requestNumber) override;
    void OnCompetitorsRemoved(int64_t requestNumber) override;
    void OnModified(int64_t requestNumber) override;

    // A row for the competitor unless it has one; a competitor that is not deleted joins the
    // lists. Returns the competitor's row.
    CResultRow* CreateRow(const CBaseCompetitor* competitor);
    // Takes the competitor's row out of every list and map and hands it to the caller.
    std::unique_ptr<CResultRow> RemoveRow(const CBaseCompetitor* competitor);
    CResultRow* FindRow(uint32_t competitorId) const;
    // Every row, hidden competitors' too, by competitor id.
    const std::map<uint32_t, std::unique_ptr<CResultRow>>& GetRowMap() const {
        return m_resultRows;
    }

    // Lists and positions.
    const RowList* GetResultRows(int kind) const;
    // Null when the position lies outside 1 to the list size.
    CResultRow* GetRowAtPosition(int kind, int position) const;
    const ClassMap& GetClassMap(int kind) const;
    const RowList* GetClassRows(int kind, const std::string& className) const;
    const RowList& GetCorrectedRaceOrder() const { return m_correctedRaceOrder; }
    void AddRowToLists(CResultRow* row);
    void RebuildLists();
    void RepositionAfterLap(CResultRow* row);
    void UpdateAllGaps();

    // Comparisons: negative when `a` comes first.
    static int CompareRaceOrder(const CResultRow& a, const CResultRow& b);
    static int CompareBestLapOrder(const CResultRow& a, const CResultRow& b);
    static int CompareCorrectedRaceOrder(const CResultRow& a, const CResultRow& b);
    // kNoTime when there is no difference to give.
    static int64_t RaceDifference(const CResultRow& ahead, const CResultRow& behind);
    static int64_t BestLapDifference(const CResultRow& ahead, const CResultRow& behind);
    // The lap part of a difference (bits 48-63).
    static uint16_t LapPart(int64_t difference) {
        return static_cast<uint16_t>(static_cast<uint64_t>(difference) >> kLapShift);
    }

    void UpdateGaps(size_t start, const RowList& list, int kind, DifferenceFunction difference);
    // Moves the row up while the comparison puts it ahead of the row above; the index of the
    // row just ahead of its final place (0 at the top).
    size_t RepositionRow(CResultRow* row, RowList& list, int kind, bool mark,
                         Comparison comparison);

    CResultRow* GetLeader() const { return m_leader; }
    CResultRow* GetRecordedLeader() const { return m_recordedLeader; }
    const std::vector<CNewLeader>& GetLeaderHistory() const { return m_leaderHistory; }
    uint16_t GetLeaderLaps() const { return m_leaderLaps; }
    void SetLeaderLaps(uint16_t laps) { m_leaderLaps = laps; }
    bool IsRecalculating() const { return m_recalculating != 0; }
    void SetRecalculating(bool on) { m_recalculating = on ? 1 : 0; }
    int32_t GetForcedRecalculationCountdown() const { return m_forcedRecalculationCountdown; }
    // Each row once, in the order they changed.
    const RowList& GetChangedRows() const { return m_changedRows; }
    const RowList& GetRowsWithNewGaps() const { return m_rowsWithNewGaps; }
    void ClearChangedRows();
    void ClearRowsWithNewGaps();
    const std::map<std::string, uint16_t>& GetClassNumbers() const { return m_classNumbers; }
    // The number the table keeps for the class; a class not yet listed is entered with 0.
    uint16_t GetClassNumber(const std::string& className) { return m_classNumbers[className]; }

    // Marks the rows of the run's main list classified or not by the run's qualification rule
    // and writes the classification text; an empty list changes nothing.
    void Classify();
    // Once the run has stopped and run flag 0x4 is set: the operator's correction positions
    // are put into the main list and the class lists of its family.
    void ApplyCorrectionPositions();
    // The same over the given competitors of the run.
    void ApplyCorrectionPositions(const std::vector<const CBaseCompetitor*>& competitors);
    const std::string& GetClassificationText() const { return m_classificationText; }
    const std::string& GetNotClassifiedLabel() const { return m_notClassifiedLabel; }
    int64_t GetClassificationThreshold() const { return m_classificationThreshold; }
    // The store's "ClassifiedText" setting and the server's time decimals, kept by the result
    // manager.
    void SetClassifiedTextSetting(const std::string& text) { m_classifiedTextSetting = text; }
    void SetTimeDecimals(unsigned decimals) { m_timeDecimals = decimals; }

    // The run's points schemes, one per entry of the run record's scheme texts under the
    // entry's name; a text that cannot be read leaves no scheme.
    void LoadPointsSchemes();
    const std::map<std::string, std::unique_ptr<CPointsSchemeLite>>& GetPointsSchemes() const {
        return m_pointsSchemes;
    }
    // While the run is running: every competitor whose stored points differ from what its
    // schemes give gets them, in one commit of the competitor changes.
    void AwardPoints();
    struct PointsAward {
        const CBaseCompetitor* competitor;
        double points;
    };
    // What AwardPoints writes: the competitors whose stored points differ from their award.
    std::vector<PointsAward> PointsToAward() const;

    // CResultTableInterface: the run's settings and track as its rows read them.
    uint32_t GetRunFlags() const override;
    uint8_t GetFinishMethod() const override;
    uint16_t GetRaceDistance() const override;
    int64_t GetRaceTime() const override;
    int64_t GetMinimumLapTime() const override;
    int64_t GetTransponderUsageMode() const override;
    double GetTrackLength() const override;
    size_t GetTimelineCount() const override;
    size_t GetLapSectionCount() const override;
    size_t GetPitSectionCount() const override;
    uint32_t GetRunId() const override;
    uint32_t GetEventId() const override;
    size_t GetPitTimelineCount() const override;
    uint8_t GetFirstPitOrder() const override;
    uint8_t GetFirstTrackOrderAfterPit() const override;
    size_t GetSectionCount() const override;
    const CBaseSection* GetSectionAt(size_t index) const override;
    const CBaseTimeline* FindTrackTimeline(uint32_t id) const override;
    bool CountsSectionTimesUnderRed() const override;
    std::shared_ptr<CBlockArena> GetLapRowArena() const override { return m_lapRowArena; }

    // CRowMessageSink: the rows' live messages go to the run's lap subscribers.
    void SendToSubscribers(uint16_t messageId, const CVxBuffer& payload) override;
    void Log(const std::string& category, int level, const std::string& line) override;

    // The transponder usage mode rows read; the result manager keeps it from its store.
    void SetTransponderUsageMode(int64_t mode) { m_transponderUsageMode = mode; }

    // What the intake keeps besides the rows.
    const LapRowList& GetLapRows() const { return m_lapRows; }
    const std::vector<CLapRow*>& GetNewLaps() const { return m_newLaps; }
    const std::vector<CLapRow*>& GetLeaderLapRows() const { return m_leaderLapRows; }
    const std::vector<std::unique_ptr<CLapRow>>& GetUnknownLaps() const { return m_unknownLaps; }
    const std::vector<std::unique_ptr<CLapRow>>& GetLooseLapRows() const {
        return m_looseLapRows;
    }
    const std::map<uint32_t, std::unique_ptr<CUnrelatedTx>>& GetUnrelatedTransponders() const {
        return m_unrelatedTransponders;
    }
    const std::vector<CUnrelatedTx*>& GetChangedUnrelatedTransponders() const {
        return m_changedUnrelated;
    }
    // The run's best section result at a section index; null outside.
    const CSectionResult* GetBestSection(size_t index) const;
    int64_t GetLastPassingTime() const { return m_lastPassingTime; }
    CPassingQueue* GetPassingQueue() const { return m_passingQueue.get(); }

protected:
    bool HasListUsers() const override;

private:
    // The changed rows go to the observers (and are emptied).
    void NotifyChangedRows(int32_t kind);
    void NotifyNewLaps(int32_t kind);
    void NotifyUnrelated(int32_t kind);
    // A lap-list message (run id, count, records) to the lap subscribers; nothing without one.
    void SendLapList(uint16_t id, std::span<const CLapRow* const> rows);
    void SendLap(const CLapRow& row);
    // The rows the passing queue changed, as RM_LapsChanged; the queue's output is emptied.
    void SendQueueChanges();
    std::unique_ptr<CMessage> LapListAnswer(const CMessage& request);
    void WriteRowSections(CVxBuffer& buffer);
    void WritePassings(CVxBuffer& buffer, CObjectVector<CBasePassing>* passings);
    void SendPassings(uint16_t id, CObjectVector<CBasePassing>* passings);
    void AddNewPassingsFromConsole(CMessage& message);
    void UpdateSectionBests(const std::vector<CSectionResult*>& sections);
    CLapRow* RecordUnrelated(const CBasePassing& passing, uint32_t flagWord);
    // Lap time from green: at the green flag that starts the clock every competitor gets a
    // lap from the flag record, so that the first lap counts from green.
    void StartAtGreenFlag(const CBasePassing& passing, const CLapRow& flagRow);
    // The track's first lap-counter timeline; null without one.
    const CBaseTimeline* FirstLapCounter() const;
    std::span<const CLapRow* const> AllLapRows() const;
    // Gives every row of the corrected race order its place there.
    void NumberCorrectedRaceOrder();

    // The resume point of a recalculation (ResultTableResume.cpp).
    // Saves the table as it stands before the passings of `time` and later, unless something
    // the saved state cannot hold is going on (a flag still to come, photocell pairing, a
    // corrected best lap); `count` passings were taken so far.
    void SaveCheckpoint(int64_t time, size_t count);
    // Puts the table back to its saved point when the run's passings before it and the
    // settings are the same, and gives the passings from there on in the run's order, with the
    // count of those before. False, and `tail` empty, when it cannot.
    bool ResumeFromCheckpoint(PassingOrder& tail, size_t& count);

    bool IsRace() const;
    RowList* ClassList(ClassMap& map, const std::string& className);
    static void Number(const RowList& list, int kind);
    // The row that leads the race once the race order is settled: the first row, once it has
    // a timed lap, or the leader so far.
    CResultRow* NextRaceLeader() const;
    static bool QualifiesAsLeader(const CResultRow& row);
    void UpdateLeaders();
    void UpdateLappedMarkers();
    void MarkNewGaps(CResultRow* row);
    void MarkChanged(CResultRow* row);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_data;
    std::unique_ptr<CRecordClients> m_lapSubscribers;
    int64_t m_transponderUsageMode = 0;
    uint16_t m_leaderLaps = 0;
    CResultRow* m_leader = nullptr;
    CResultRow* m_recordedLeader = nullptr;
    std::vector<CNewLeader> m_leaderHistory;
    // The memory of every row's lap rows: a run's million laps in huge pages. Shared with the
    // rows, as a row taken out of the table may outlive it.
    std::shared_ptr<CBlockArena> m_lapRowArena = std::make_shared<CBlockArena>();
    std::map<uint32_t, std::unique_ptr<CResultRow>> m_resultRows;
    // The rows by competitor id again, found without a walk down the map's nodes: a run's
    // million passings each look up their row.
    CIdMap<CResultRow*, nullptr> m_rowIndex;
    RowList m_changedRows;
    RowList m_rowsWithNewGaps;
    RowList m_raceOrder;
    RowList m_bestLapOrder;
    RowList m_correctedRaceOrder;
    ClassMap m_classRaceLists;
    ClassMap m_classBestLapLists;
    std::map<std::string, uint16_t> m_classNumbers;
    std::map<std::string, std::unique_ptr<CPointsSchemeLite>> m_pointsSchemes;
    std::string m_classificationText;
    std::string m_notClassifiedLabel;
    int64_t m_classificationThreshold = kNoTime;
    std::string m_classifiedTextSetting;
    unsigned m_timeDecimals = 3;
    int32_t m_forcedRecalculationCountdown = 0;
    uint32_t m_recalculating = 0;

    std::unique_ptr<CRecordClients> m_passingSubscribers;
    bool m_active = false;
    uint32_t m_initializing = 0;
    int64_t m_lastPassingTime = 0;
    uint8_t m_tickCounter = 5;
    std::unique_ptr<CPassingQueue> m_passingQueue;
    std::vector<std::unique_ptr<CLapRow>> m_looseLapRows;
    std::vector<CLapRow*> m_leaderLapRows;
    std::vector<std::unique_ptr<CLapRow>> m_unknownLaps;
    std::vector<CSectionResult*> m_bestSections;
    std::map<uint32_t, std::unique_ptr<CUnrelatedTx>> m_unrelatedTransponders;
    std::vector<CUnrelatedTx*> m_changedUnrelated;
    std::vector<CLapRow*> m_newLaps;
    LapRowList m_lapRows;
    std::unique_ptr<CResultTableCheckpoint> m_checkpoint;
    // The run's passings from the saved point on: those the saving recalculation took after
    // it, then every passing added since.
    std::vector<const CBasePassing*> m_checkpointTail;
    int64_t m_resumePassings = kDefaultResumePassings;
    // The pending recalculation is one that late passings asked for: it may resume.
    bool m_resumable = false;
    size_t m_lastRecalculatedPassings = 0;
    size_t m_resumedRecalculations = 0;
    uint64_t m_reloadNotices = 0;
    std::shared_ptr<void> m_viewData;

    // ---- Flags, race clock and automatic finish (ResultTableFlags.cpp) ----
    // Flag rows come from the flag records of the run's passing stream. The current flag is the
    // newest one whose time has come; the clock row holds the race clock, which runs from its
    // elapsed time while its rule word says the clock runs. Every "now" is the process clock.
public:
    static constexpr uint32_t kFlagKinds = 5;
    // Run flag: the table adds no finish flag by itself.
    static constexpr uint32_t kFlagNoAutomaticFinish = 0x80;
    // The automatic finish flag lies this much before the leader's crossing, so that the
    // crossing is the leader's finishing lap.
    static constexpr int64_t kFinishFlagLead = 1000;

    // Makes and files the flag row of a flag record and returns it (the table owns it). The
    // caller stamps the leader laps and keeps it among the lap rows.
    CLapRow* AddFlagRow(const CBasePassing& passing);
    // Makes the newest flag row whose time has come the current flag (before every passing and
    // on every tick).
    void AdvanceCurrentFlag();
    // The flag word the lap rules get: the current flag row's flag and finish kinds (bits 16-23).
    uint32_t GetCurrentFlagWord() const;
    // Flag figures by flag kind 0-4; 0 for any other kind. The duration includes the running
    // period of the current flag while the run runs.
    uint32_t GetFlagLaps(uint32_t kind) const;
    uint32_t GetFlagCount(uint32_t kind) const;
    int64_t GetFlagDuration(uint32_t kind) const;
    // A new leader lap under the current flag.
    void CountFlagLap();
    // The race clock; while it runs, `now` (when given) gets the time it was read at, else
    // kNoTime.
    int64_t GetElapsedTime(int64_t* now = nullptr) const;
    // Laps still to go for the leader; -1 when not applicable.
    int32_t GetLapsToGo() const;
    // Time still to go in a timed finish; kNoTime when not applicable. `now` (when given)
    // becomes kNoTime where the time to go stands.
    int64_t GetTimeToGo(int64_t elapsed, int64_t* now = nullptr) const;
    // The automatic finish, on every tick, over the run's lap rows and leader lap rows (each in
    // processing order).
    void CheckAutoFinish(std::span<CLapRow* const> lapRows,
                         std::span<CLapRow* const> leaderLapRows);
    // Queues the automatic finish flag at the time unless a finish flag exists or is on its
    // way; 1 when it was not queued.
    int AddFinishFlag(int64_t time);
    // The race clock starts at the row: it becomes the start row and the clock row with elapsed
    // time 0, and every result row takes it as its reference lap.
    void StartClock(CLapRow* row);
    // The flag state of a fresh calculation: the initial flag in force, no clock, no flag rows,
    // figures 0, no finish flag seen. An automatic finish flag on its way stays on its way.
    void ResetFlags();
    // The automatic finish state and the target laps from the run's finish method and race
    // distance (on activation, on a passing subscription and on a change of the run record).
    void CopyFinishSettings();
    // An operator's flag record (its flags word and passing time) from a lap view: dropped when
    // it repeats the flag in force, otherwise queued at the run and committed with the request
    // number; a flag with finish kind 3 stops the run. Whether it was taken.
    bool ApplyFlagEdit(uint32_t flags, int64_t passingTime, int64_t requestNumber);
    // What stopping a finished race gives the competitors still out, by the store's
    // "set_dnf_on_stop" and "dnf_move_to_bottom" settings.
    struct StatusChange {
        uint32_t competitorId;
        uint8_t status;
    };
    std::vector<StatusChange> StatusesOnStop() const;

    const CLapRow* GetInitialFlagRow() const { return &m_initialFlagRow; }
    const CLapRow* GetCurrentFlagRow() const { return m_currentFlagRow; }
    const CLapRow* GetLatestFlagRow() const { return m_latestFlagRow; }
    const CLapRow* GetFinishFlagRow() const { return m_finishFlagRow; }
    CLapRow* GetClockRow() const { return m_clockRow; }
    CLapRow* GetStartRow() const { return m_startRow; }
    // Flag rows that are not deleted, in arrival order; all flag rows, deleted ones too.
    const std::vector<CLapRow*>& GetFlagRows() const { return m_flagRows; }
    size_t GetAllFlagRowCount() const { return m_allFlagRows.size(); }
    const std::vector<std::unique_ptr<CLapRow>>& GetAllFlagRows() const { return m_allFlagRows; }
    uint8_t GetAutoFinishState() const { return m_autoFinishState; }
    uint16_t GetTargetLaps() const { return m_targetLaps; }
    bool IsFinishFlagSeen() const { return m_finishFlagSeen; }
    bool IsAutomaticFinishPending() const { return m_automaticFinishPending; }
    // The last temperature a temperature loop reported while the run was running; 255 before.
    double GetTrackTemperature() const { return m_trackTemperature; }
    void SetTrackTemperature(double temperature) { m_trackTemperature = temperature; }

private:
    // Whether a finish flag was queued.
    bool CheckLapFinish();
    void CheckTimeFinish(std::span<CLapRow* const> lapRows,
                         std::span<CLapRow* const> leaderLapRows);
    // Whether the laps target of a race in the laps state was set when its time ran out.
    bool TargetComesFromTheTime() const;
    // The target laps and the laps state from the leader's last lap completed before the race
    // time; nothing while the leader has none.
    void SetTimeTarget(std::span<CLapRow* const> leaderLapRows);
    void CountFlagPeriod(uint32_t kind, uint32_t finishKind);
    bool RepeatsCurrentFlag(uint32_t flagKind, uint32_t finishKind) const;
    void StopRun(int64_t requestNumber);

    CLapRow m_initialFlagRow;
    CLapRow* m_currentFlagRow = &m_initialFlagRow;
    // The current flag changed since the results were last notified.
    bool m_flagAdvanced = false;
    CLapRow* m_latestFlagRow = &m_initialFlagRow;
    CLapRow* m_finishFlagRow = nullptr;
    CLapRow* m_clockRow = nullptr;
    CLapRow* m_startRow = nullptr;
    std::vector<CLapRow*> m_flagRows;
    std::vector<std::unique_ptr<CLapRow>> m_allFlagRows;
    std::array<int64_t, kFlagKinds> m_flagDurations{};
    std::array<uint32_t, kFlagKinds> m_flagLaps{};
    std::array<uint32_t, kFlagKinds> m_flagCounts{};
    uint8_t m_autoFinishState = 0;
    uint16_t m_targetLaps = 0;
    bool m_finishFlagSeen = false;
    // Set from queuing the automatic finish flag until a finish flag row arrives: a
    // recalculation in between forgets that a finish flag was seen, and must not add another.
    bool m_automaticFinishPending = false;
    double m_trackTemperature = 255.0;
};
