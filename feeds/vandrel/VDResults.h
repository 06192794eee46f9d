#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/comm/RMLapViewObserver.h"
#include "core/comm/VxViewObserver.h"
#include "feeds/vandrel/VDRepeatCounter.h"

class CBaseSection;
class COutputStreamVDFeed;
class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CRMSectionResult;
class CRMTimelinePassing;
class CRun;
class CVxView;
class CVxViewRow;

// The multi-loop records of the published run's results: from its results, announcements,
// competitors and run-information views C (a competitor's standing after a lap), A (race
// control's announcements) and E (the entries), and from its lap view I (invalid laps),
// L (manual and photocell laps, and passings at timelines marked for the feed) and S (section
// times of sections marked for the feed).
//
// Changed view rows wait, each once, until the feed's next tick, which sends each record whose
// text is new or changed; a deleted announcement goes at once. Lap-view records go at once.
// Every kept record repeats at its letter's rate, flagged "R", in key order; once the three
// record views have all delivered after an attach, everything kept goes again.
//
// Waiting rows are kept by row id and looked up at the tick, so a row the view dropped in the
// meantime is simply skipped. A column a view lacks reads as an empty text or 0, logged once
// per view. The run is looked up by id when a record needs it.
//
// Threads: the host module's thread, on which the views and the lap view notify.
class CVDResults : public CVxViewObserver, public CRMLapViewObserver {
public:
    static constexpr const char* kResultsView = "lgView_Results";
    static constexpr const char* kAnnouncementsView = "lgView_Announcements";
    static constexpr const char* kCompetitorsView = "lgView_Competitors";
    static constexpr const char* kRunInfoView = "lgView_RunInfo";

    // The result-manager client and the stream must outlive the builder.
    CVDResults(CRMComm& rmComm, COutputStreamVDFeed& stream);
    ~CVDResults() override;

    // Subscribes the run's four views and its lap view. Nothing for the run id -1.
    void AttachRun(uint32_t runId);
    // Leaves the views and the lap view, forgets the run, then Reset.
    void DetachRun();
    // Forgets every waiting row and every kept record: the next of each goes out as new.
    void Reset();
    // The feed's step while a run is attached: the waiting rows' records, then the repeats.
    void OnTick(int32_t tickMs);
    // Every kept record again, flagged "R": C, A, E, I, S, each in key order.
    void Refresh();
    // The value that keys a section result's S record: its unique id.
    virtual uint32_t GetSectionKey(const CRMSectionResult& result) const;

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    // The rows' invalid laps, then L for the last row when it is a manual or photocell lap of a
    // competitor without a time correction.
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;
    void OnSectionResultAdded(CRMLapView* view, CRMSectionResult* result) override;
    void OnTimelinePassing(CRMLapView* view, const CRMTimelinePassing& passing) override;
    // I for each invalid lap ("N" new, "U" same text, "R" changed text); a valid one stops
    // being repeated. Stops at the first null entry.
    void UpdateInvalidLaps(const std::vector<CRMLapViewRow*>& rows);

    // The texts after the preamble. C has no separator after its last field; A and E have one
    // after every field.
    std::string BuildResultText(const CVxViewRow& row) const;
    std::string BuildAnnouncementText(const CVxViewRow& row, char change) const;
    std::string BuildEntryText(const CVxViewRow& row) const;
    std::string BuildInvalidLapText(const CRMLapViewRow& row) const;
    std::string BuildPassingText(const CRMLapViewRow& row) const;
    std::string BuildPassingText(const CRMTimelinePassing& passing) const;
    std::string BuildSectionText(const CRMSectionResult& result, const CBaseSection& section) const;

    // The status text of a results marker; "Unknown" for 0 and values outside 1 to 13.
    static const char* StatusText(int32_t marker);
    // The C key: the row id in the high 16 bits, the lap count in the low 16.
    static uint32_t ResultKey(uint32_t rowId, int32_t laps);

    // The run's start time from its run-information view; 0 until the view gave one.
    int64_t GetRunStartTime() const { return m_runStartTime; }

private:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;

    struct ResultColumns {
        int32_t marker = -1;
        int32_t pos = -1;
        int32_t no = -1;
        int32_t laps = -1;
        int32_t totalTime = -1;
        int32_t lastTime = -1;
        int32_t bestTime = -1;
        int32_t bestLap = -1;
        int32_t diff = -1;
        int32_t gap = -1;
        int32_t flags = -1;
        int32_t pitStops = -1;
        int32_t lastPitLap = -1;
        int32_t startPos = -1;
        int32_t lapsLed = -1;
        int32_t name = -1;
    };
    struct AnnouncementColumns {
        int32_t uniqueId = -1;
        int32_t time = -1;
        int32_t text = -1;
        int32_t priority = -1;
    };
    struct CompetitorColumns {
        int32_t no = -1;
        int32_t name = -1;
        int32_t startPos = -1;
        int32_t className = -1;
        // One per field of the competitor field list, in its order.
        std::vector<int32_t> fields;
    };
    // The C record kept for a row, and the key it went under.
    struct ResultEntry {
        std::string text;
        uint32_t rowId = 0;
        int32_t laps = 0;
    };
    // Row ids waiting for the tick, each once, in order of arrival.
    struct PendingRows {
        std::vector<int32_t> order;
        std::unordered_set<int32_t> held;

        void Add(int32_t rowId);
        void Remove(int32_t rowId);
        void Clear();
    };

    CRun* GetRun() const;
    void BindResultColumns(CVxView& view);
    void BindAnnouncementColumns(CVxView& view);
    void BindCompetitorColumns(CVxView& view);
    void BindRunInfoColumns(CVxView& view);
    // The missing columns of one of the four views, logged once per view.
    void LogMissing(int viewIndex, const char* viewText, const std::string& missing);
    // The rows an update of the kind touched, group rows left out.
    static std::vector<CVxViewRow*> RowsOf(int32_t kind, const CVxView& view);
    void ResultRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows);
    void AnnouncementRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows);
    void CompetitorRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows);
    void RunInfoRowsChanged(const CVxView& view);

    void SendWaitingResults();
    // A or E for each waiting row of the view, kept in the cache; change letters for A.
    void SendWaitingTexts(PendingRows& pending, CVxView* view, std::map<uint32_t, std::string>& cache,
                          char letter, bool announcements);
    void SendRepeats(int32_t tickMs);
    // Frames the text after the key and the preamble and sends it; item tells apart the
    // records of one letter on the serial line.
    void Send(char letter, char flag, uint32_t priority, uint32_t typeIndex, uint32_t key,
              uint32_t item, const std::string& text);
    void SendResult(const ResultEntry& entry, char flag);
    void SendCache(const std::map<uint32_t, std::string>& cache, char letter, uint32_t priority,
                   uint32_t typeIndex);
    // Rows of ids above 16 bits share keys with others: logged once for each.
    void NoteKeyCollision(uint32_t rowId);

    std::string Hex(const CVxViewRow& row, int32_t column) const;
    std::string Time(const CVxViewRow& row, int32_t column) const;
    std::string Time(int64_t timeUs) const;
    std::string Text(const CVxViewRow& row, int32_t column) const;
    // A difference or gap as time and laps: "0" and "0" when unset or negative.
    void AppendDifference(std::vector<std::string>& fields, const CVxViewRow& row,
                          int32_t column) const;
    // The number of the run's competitor of the id; empty when the run has none such.
    std::string CompetitorNumber(int32_t competitorId) const;
    // The L text's fields from a row or a passing.
    std::string BuildPassingText(int32_t competitorId, int32_t timelineId, const std::string& kind,
                                 int64_t elapsedTime, uint32_t flags) const;
    // The text with a separator after it.
    std::string WithSeparator(const std::string& text) const;

    CRMComm& m_rmComm;
    COutputStreamVDFeed& m_stream;
    uint32_t m_runId = kNoRun;
    bool m_attached = false;
    bool m_resultsNotified = false;
    bool m_announcementsNotified = false;
    bool m_competitorsNotified = false;
    int64_t m_runStartTime = 0;
    CVxView* m_resultsView = nullptr;
    CVxView* m_announcementsView = nullptr;
    CVxView* m_competitorsView = nullptr;
    CVxView* m_runInfoView = nullptr;
    CRMLapView* m_lapView = nullptr;
    ResultColumns m_resultColumns;
    AnnouncementColumns m_announcementColumns;
    CompetitorColumns m_competitorColumns;
    int32_t m_startTimeColumn = -1;
    // Which of the four views had their missing columns logged.
    std::set<int> m_loggedViews;
    std::set<uint32_t> m_loggedCollisions;
    PendingRows m_pendingResults;
    PendingRows m_pendingAnnouncements;
    PendingRows m_pendingCompetitors;
    std::map<uint32_t, ResultEntry> m_resultCache;
    std::map<uint32_t, std::string> m_announcementCache;
    std::map<uint32_t, std::string> m_entryCache;
    std::map<uint32_t, std::string> m_invalidLapCache;
    std::map<uint32_t, std::string> m_sectionCache;
    CVDRepeatCounter m_resultRepeat;
    CVDRepeatCounter m_announcementRepeat;
    CVDRepeatCounter m_entryRepeat;
    CVDRepeatCounter m_invalidLapRepeat;
    CVDRepeatCounter m_sectionRepeat;
};
