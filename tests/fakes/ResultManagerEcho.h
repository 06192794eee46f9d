#pragma once

#include "core/comm/ResultManagerPayloads.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/ResultViewFixtures.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The result manager (module 5) as a real result-manager client sees it, for the headless tests
// of the console's windows: the fixture's CRMComm, loaded as RMCommFixture::Load loads it, and a
// server that answers what the comm sends. Answer() reads every message sent since the last call,
// in order, and answers as the server would:
//   - a lap view's subscription (RM_LapRows) with the run's rows, and its section results
//     (RM_SectionResults) with none;
//   - a new row from the client (a flag, a manual passing) takes the next row id and comes back
//     as the server's new row; modified rows replace the held ones (keeping their competitor) and
//     come back as changed rows;
//   - an event's, a run's or a competitor's modification comes back as the data manager's
//     record;
//   - the opening of a run's lists gets the run's competitors and no announcements;
//   - a subscription of "lgView_CombinedCompetitors" with a run's "UniqueID" gets the run's
//     competitors and those of its event (kEvent) whose number no run competitor has, and all
//     its rows again when a competitor is added to the run; one of "lgView_Competitors" with a
//     scripted run's, event's or the database's the competitors of that owner, and one of
//     "lgView_CompetitorClass" their classes with their counts;
//   - a subscription of "lgView_LapTimes" with a run's "UniqueID" gets the run's scripted laps,
//     one row per lap with a column per section;
//   - a subscription of "lgView_RunInfo" or "lgView_Results" with the run's "UniqueID" gets the
//     run's scripted columns and rows (of the timing, the finish or the plain results), one of
//     "lgView_ResultsOfLap" those of its "LeadLap", one of "lgView_MergeResults" with a merge's
//     the merge's rows by position; any other view gets nothing;
//   - the opening of a merge gets its scripted rows and no announcements; a merge's
//     modification comes back as the data manager's record; changed and deleted merge rows are
//     applied to the script and come back as the data manager's changes;
//   - a track record's modification comes back as the data manager's record; a new
//     announcement of a run takes the next announcement id and comes back as the data manager's
//     record, a modified or deleted one comes back as it went; a subscription of
//     "lgView_Announcements" with a run's or merge's "UniqueID" gets its scripted rows;
//   - a translation's addition, modification and deletion come back as they went, and every
//     subscription of "lgView_TxTranslations" gets all the store's translations again;
//   - a new championship takes the next record id and comes back as the data manager's record, a
//     modified or deleted one comes back as it went, to this comm and to every joined one;
//   - a new track takes the next track id, a new section the track's next section id and a new
//     track record the next record id; every track, timeline, section and track record
//     message then comes back as the data manager's (a deletion as the id it deleted);
//   - a new run takes the next run id, a new event (a group) the next event id from 0x80000100
//     and a new merge the next merge id from 0x20000100, and each comes back as the data
//     manager's record;
//   - a message of an id with a script is answered by the script alone; one of an id held back
//     waits, unanswered, until that id is released.
// Every message is written down in the journal, and every record committed in the commits. While
// held, nothing is read or answered, so that a test sees a window between its commit and the
// server's answer.
class CBaseCompetitor;
class CCompetitorsObserver;

class ResultManagerEcho : public RMCommFixture {
public:
    struct TrackRecord {
        uint32_t id;
        std::string className;
        int64_t lapTime;
    };
    struct Competitor {
        uint32_t id;
        std::string number;
        std::string firstName;
        std::string lastName;
        uint32_t transponder = 0;
        uint16_t startPosition = 0;
        std::string gridComment = {};
        std::string className = {};
        // The registration; the number when none is given.
        std::optional<std::string> registration = {};
        // Every transponder code, in place of `transponder` when not empty, and the selected one.
        std::vector<uint32_t> transponders = {};
        uint8_t selectedTransponder = 0;
        std::vector<std::string> texts = {};
        std::vector<std::string> drivers = {};
        std::string driverRegistration = {};
        uint8_t hidden = 0;
        uint8_t status = 0;
        double points = 0.0;
    };

    ResultManagerEcho() = default;

    // The scripts of a run, used from the next request on.
    void SetLapRows(uint32_t runId, std::vector<RMLapRow> rows);
    // A passing the server timed for the run: held with its rows and sent as a new row.
    void AddLapRow(uint32_t runId, const RMLapRow& row);
    // The competitors of a run, or of an event or group (the competitor database is 0x80000000);
    // an event's list is served only when it was scripted. New competitors take the next record
    // id from 1000 and come back as the data manager's additions; deletions come back as they
    // went.
    void SetCompetitors(uint32_t runId, std::vector<Competitor> competitors);
    // SetCompetitors, and every subscription of the owner's competitor view
    // ("lgView_Competitors") gets all its rows again at once.
    void UpdateCompetitors(uint32_t ownerId, std::vector<Competitor> competitors);
    // SetCompetitors, and the run's lists opened anew through the observer (which watches the
    // run afterwards), as a window opened now finds them.
    void ReopenCompetitors(uint32_t runId, std::vector<Competitor> competitors,
                           CCompetitorsObserver& watcher);
    void SetRunInfo(uint32_t runId, std::vector<resultviews::RunInfoRow> rows);
    void SetResults(uint32_t runId, std::vector<resultviews::ResultRow> rows);
    // The row flag words of some of those rows (1 marks a qualified competitor).
    void SetResultFlags(uint32_t runId, std::map<int32_t, int32_t> flagsById);
    // The timing window's richer results of a run, in place of SetResults' for that run. A
    // subscription with "ShowHidden" 1 gets the rows of the competitors hidden from the results,
    // any other the rest; each row's status cell tells its competitor's status. When a
    // competitor of the run is modified, every such subscription gets all its rows again.
    void SetTimingResults(uint32_t runId, std::vector<resultviews::TimingResultRow> rows);
    // The finish photos' results of a run, in place of SetResults' for that run.
    void SetFinishResults(uint32_t runId, std::vector<resultviews::FinishResultRow> rows);
    void SetMergeRows(uint32_t mergeId, std::vector<resultviews::MergeResultRow> rows);
    // The results of a run ("lgView_Results") or a merge ("lgView_MergeResults") with their
    // class column and row values, as the points calculation reads them, in place of the others
    // for that id; the rows go in the order given.
    void SetClassResults(uint32_t ownerId, std::vector<resultviews::ClassResultRow> rows);
    // The results of a run ("lgView_Results") or a merge ("lgView_MergeResults") with both
    // positions and the lap times, as the starting grid reads them, in place of the others for
    // that id; the rows go in the order given.
    void SetGridResults(uint32_t ownerId, std::vector<resultviews::GridResultRow> rows);
    // The race result of a run at one lead lap ("lgView_ResultsOfLap" with that "LeadLap").
    void SetResultsOfLap(uint32_t runId, int32_t leadLap, std::vector<resultviews::ResultRow> rows);
    // A qualifying's results with lap times as times, in place of SetResults' for that run; every
    // subscription of them gets all rows again at once, as the server's recalculation sends them.
    void SetLapTimeResults(uint32_t runId, std::vector<resultviews::LapTimeResultRow> rows);
    // A run's results as the correction editor reads them ("lgView_Results"); set again, they go
    // to the views subscribed as all rows.
    void SetCorrectionResults(uint32_t runId, std::vector<resultviews::CorrectionResultRow> rows);
    // The lap-time view of a run ("lgView_LapTimes"): one row per lap, the first cell the
    // competitor's id, and one "lgHeader_Sec_" column per section.
    void SetLapTimeRows(uint32_t runId, size_t sectionCount,
                        std::vector<resultviews::LapTimesRow> rows);
    // The announcements view of a run or merge ("lgView_Announcements").
    void SetAnnouncementRows(uint32_t ownerId, std::vector<resultviews::AnnouncementRow> rows);
    // SetRunInfo, and every subscription of the run's information gets all rows again at once.
    void UpdateRunInfo(uint32_t runId, std::vector<resultviews::RunInfoRow> rows);
    // The unrelated transponders of a run ("lgView_UnrelatedTx").
    void SetUnrelated(uint32_t runId, std::vector<resultviews::UnrelatedRow> rows);
    // Rows added to or removed from the run's unrelated transponders, sent to every subscription
    // of that view (the script changes with them).
    void DeliverUnrelatedAdded(uint32_t runId, const std::vector<resultviews::UnrelatedRow>& rows);
    void DeliverUnrelatedRemoved(uint32_t runId,
                                 const std::vector<resultviews::UnrelatedRow>& rows);
    // Puts these records on the data set's track and gives the event that track, as the data
    // manager sends them; the event's runs take the track when they are read next.
    void SetTrackRecords(uint32_t eventId, const std::vector<TrackRecord>& records);
    // A merge's rows as the server holds them, in the order they were scripted.
    const std::vector<resultviews::MergeResultRow>& MergeRows(uint32_t mergeId) {
        return m_mergeRows[mergeId];
    }

    // Reads and answers what the comm sent since the last call; the number of messages read
    // (0 while held). Answers may make the comm send more, which the same call reads.
    size_t Answer();
    void Hold(bool hold) { m_held = hold; }
    // Forgets what the comm sent since the last call, unread and unanswered: it was lost on the
    // way, as with a link that went.
    void Drop() { m_read = Sent().size(); }
    // Makes the two one server for championships and competitors, as two consoles see it: each
    // one's championship answers and competitor additions, modifications and deletions reach
    // both comms, and new records take ids from one counter.
    void Join(ResultManagerEcho& other);

    // Answers the messages of the id with the script instead of the echo's own answer; an empty
    // script gives back the echo's own.
    using Script = std::function<void(CMessage& message)>;
    void ScriptAnswer(uint16_t id, Script script);
    // Keeps the messages of the id unanswered (they are read and written down) until Release,
    // which answers those held in the order they came.
    void HoldBack(uint16_t id);
    size_t Release(uint16_t id);

    // A record the comm committed: its message id, the record's id as it went (0xFFFFFFFF for a
    // new one) and the request number of the commit.
    struct Commit {
        uint16_t messageId;
        uint32_t recordId;
        int64_t requestNumber;
    };
    const std::vector<Commit>& Commits() const { return m_commits; }
    // The messages the comm sent to the module, only those of the id when one is given, in order.
    std::vector<CMessage*> MessagesTo(uint16_t module, int32_t id = -1) const;
    // Each competitor record the comm sent to be added (DM_AddCompetitor) or modified
    // (DM_ModifyCompetitor) from the message `from` on, in order, with its message id.
    void ForEachCompetitorSent(
        size_t from,
        const std::function<void(uint16_t messageId, const CBaseCompetitor&)>& each) const;
    // The server settings the comm wrote, key and value, in order.
    std::vector<std::pair<std::string, std::string>> SettingsWritten() const;
    // The log lines the comm's module wrote, in order.
    struct LogLine {
        std::string category;
        std::string text;
        uint8_t level;
    };
    std::vector<LogLine> LogLines() const;

    // One line per message the comm sent, in order: the id ("0x8001"), then for the messages
    // of a run or merge its id in hex ("0x8001 40000001"), for a view subscription or release
    // the view's name and "UniqueID".
    const std::vector<std::string>& Journal() const { return m_journal; }
    // The lines of the journal with that id ("0x8004").
    std::vector<std::string> JournalOf(uint16_t id) const;
    // A run's rows as the server holds them.
    const std::vector<RMLapRow>& Rows(uint32_t runId) { return m_rows[runId]; }

private:
    void Read(CMessage& message);
    void SendLapRows(uint32_t runId);
    void ApplyNewRow(CMessage& message);
    void ApplyChangedRows(CMessage& message);
    void SendCompetitors(uint32_t runId);
    void SendEventCompetitors(uint32_t eventId);
    void AddCompetitors(CMessage& message);
    Bytes CombinedRowsFor(uint32_t runId);
    // The scripted competitors of the owner as the competitor views' rows.
    std::vector<resultviews::CompetitorViewRow> CompetitorRows(uint32_t ownerId);
    void SendMergeRows(uint32_t mergeId);
    void ApplyMergeRows(CMessage& message);
    void AnswerView(CMessage& message);
    // The store's translations as "lgView_TxTranslations" sends them.
    Bytes TxTranslationRows();
    // The timing results of the run as the subscription sees them.
    Bytes TimingRowsFor(uint32_t runId, bool hidden);
    void ResendTimingResults(uint32_t runId);
    // The client's record message sent back as the data manager sends the record it applied.
    void Bounce(const CMessage& message);
    // The same message delivered to the joined comms.
    void BounceToJoined(const CMessage& message);
    void AnswerChampionship(const CMessage& message);
    // A track message sent back, a new record with the id the server gives it.
    void AnswerTrack(const CMessage& message);
    void AddAnnouncement(const CMessage& message);
    void AnswerNewRun(const CMessage& message);
    // The new record sent back with the next id of its kind in place of its own.
    void AnswerNewRecord(const CMessage& message, uint32_t& nextId);
    // Reads the message once it is neither held back nor scripted.
    void Reply(CMessage& message);

    std::map<uint32_t, std::vector<RMLapRow>> m_rows;
    std::map<uint32_t, std::vector<Competitor>> m_competitors;
    std::map<uint32_t, std::vector<resultviews::RunInfoRow>> m_runInfo;
    std::map<uint32_t, std::vector<resultviews::ResultRow>> m_results;
    std::map<uint32_t, std::map<int32_t, int32_t>> m_resultFlags;
    std::map<uint32_t, std::vector<resultviews::TimingResultRow>> m_timingResults;
    std::map<uint32_t, std::vector<resultviews::UnrelatedRow>> m_unrelated;
    std::map<uint32_t, std::vector<resultviews::FinishResultRow>> m_finishResults;
    std::map<std::pair<uint32_t, int32_t>, std::vector<resultviews::ResultRow>> m_resultsOfLap;
    struct ResultSubscription {
        int32_t viewId;
        uint32_t runId;
        bool hidden;
    };
    std::vector<ResultSubscription> m_timingSubscriptions;
    // The combined competitors views subscribed: view id and run.
    std::vector<std::pair<int32_t, uint32_t>> m_combinedSubscriptions;
    // The combined competitors view's row of each number, kept as the server keeps them.
    std::map<std::string, int32_t> m_combinedRowIds;
    // The competitors added to each run: number and id.
    std::map<uint32_t, std::vector<std::pair<std::string, uint32_t>>> m_addedCompetitors;
    std::vector<ResultSubscription> m_unrelatedSubscriptions;
    std::shared_ptr<uint32_t> m_nextCompetitorId = std::make_shared<uint32_t>(1000);
    struct ViewSubscription {
        int32_t viewId;
        uint32_t runId;
        std::string name;
    };
    // Of the views whose rows are sent again when their script changes.
    std::vector<ViewSubscription> m_viewSubscriptions;
    std::map<uint32_t, std::vector<resultviews::LapTimeResultRow>> m_lapTimeResults;
    std::map<uint32_t, std::vector<resultviews::CorrectionResultRow>> m_correctionResults;
    // The lap-time views: the number of sections and the laps, by run.
    std::map<uint32_t, std::pair<size_t, std::vector<resultviews::LapTimesRow>>> m_lapTimes;
    std::map<uint32_t, std::vector<resultviews::AnnouncementRow>> m_announcementRows;
    void Resend(const std::string& name, uint32_t runId, const Bytes& rows);
    std::map<uint32_t, std::vector<resultviews::MergeResultRow>> m_mergeRows;
    std::map<uint32_t, std::vector<resultviews::ClassResultRow>> m_classResults;
    std::map<uint32_t, std::vector<resultviews::GridResultRow>> m_gridResults;
    std::vector<std::string> m_journal;
    size_t m_read = 0;
    uint32_t m_nextRowId = 100000;
    uint32_t m_nextAnnouncementId = 500;
    bool m_held = false;
    std::vector<ResultManagerEcho*> m_joined;
    std::shared_ptr<uint32_t> m_nextChampionshipId = std::make_shared<uint32_t>(100);
    uint32_t m_nextTrackId = 100;
    uint32_t m_nextTrackRecordId = 1;
    std::map<uint32_t, uint8_t> m_nextSectionId;  // by track
    uint32_t m_nextRunId = 0x40000100;
    uint32_t m_nextEventId = 0x80000100;
    uint32_t m_nextMergeId = 0x20000100;
    std::map<uint16_t, Script> m_scripts;
    // The ids held back, with the places in Sent() of the messages waiting for their release.
    std::map<uint16_t, std::vector<size_t>> m_heldBack;
    std::vector<Commit> m_commits;
};
