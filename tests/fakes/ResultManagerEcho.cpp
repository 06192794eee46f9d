/*
 * Plays the server's side of the connection for tests: it reads what the comm has sent, journals
 * it and delivers answers built from rows the test has set. Answer() walks Sent() from m_read,
 * Read() records each message, and Reply() runs a script or the built-in answer for its id. The
 * rows live in maps keyed by run, event or merge id, so they have to be set before the request
 * that needs them is answered. AnswerView() remembers some of the subscriptions, and later changes
 * are pushed to those views. Joined echoes draw some ids from shared counters and pass some
 * answers on to each other's comm.
 */
#include "tests/fakes/ResultManagerEcho.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TransponderCodes.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/CompetitorStatusText.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <cstdio>

namespace {

// The format must take one unsigned value. Text beyond 15 characters is cut off by snprintf. With
// "0x%04X" the value 0x12 becomes "0x0012", with "%08X" it becomes "00000012".
std::string Hex(uint32_t value, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The messages whose payload starts with a run or merge id.
bool IsRecordMessage(uint16_t id) {
    // The ranges lean on the numeric order of the ids: a message id placed between two ends counts
    // as a record message too, and Read() then puts the first four bytes of its payload in the
    // journal.
    return (id >= RM_LapRows && id <= RM_SectionResults) || id == DM_ModifyRun ||
           id == DM_OpenRun || id == DM_CloseRun || id == DM_ModifyCompetitor ||
           id == DM_AddAnnouncement || id == DM_ModifyAnnouncement || id == DM_DeleteAnnouncement ||
           (id >= DM_ModifyMerge && id <= DM_CloseMerge);
}

// The messages that carry a committed record, its id first.
bool IsCommittedRecord(uint16_t id) {
    // Deletes, competitors, announcements and a track's timelines, sections and records are not
    // listed, so Read() journals them but adds nothing to m_commits.
    switch (id) {
        case DM_AddTrack:
        case DM_ModifyTrack:
        case DM_AddEvent:
        case DM_ModifyEvent:
        case DM_AddRun:
        case DM_ModifyRun:
        case DM_AddMerge:
        case DM_ModifyMerge:
        case DM_AddTxTranslation:
        case DM_ModifyTxTranslation:
        case DM_AddChampionship:
        case DM_ModifyChampionship:
            return true;
        default:
            return false;
    }
}

// The pointer leads into the caller's vector and holds only until that vector grows or loses rows.
// It is null when no row has the id.
resultviews::MergeResultRow* FindMergeRow(std::vector<resultviews::MergeResultRow>& rows,
                                          uint32_t id) {
    const auto found =
        std::find_if(rows.begin(), rows.end(),
                     [id](const resultviews::MergeResultRow& r) { return r.id == id; });
    return found != rows.end() ? &*found : nullptr;
}

}  // namespace

// Delivers nothing: the rows go out when the comm asks with RM_LapRows. They keep the row ids the
// test gave them, unlike rows the comm adds, which ApplyNewRow() numbers.
void ResultManagerEcho::SetLapRows(uint32_t runId, std::vector<RMLapRow> rows) {
    m_rows[runId] = std::move(rows);
}

void ResultManagerEcho::AddLapRow(uint32_t runId, const RMLapRow& row) {
    // The row is held as well as delivered, so a later RM_LapRows request or change to the row
    // still finds it.
    m_rows[runId].push_back(row);
    DeliverRowAdded(row, runId);
}

// Runs and events share this map. An entry, even with an empty list, is what makes the competitor
// views and DM_OpenEvent get an answer.
void ResultManagerEcho::SetCompetitors(uint32_t runId, std::vector<Competitor> competitors) {
    m_competitors[runId] = std::move(competitors);
}

void ResultManagerEcho::ReopenCompetitors(uint32_t runId, std::vector<Competitor> competitors,
                                          CCompetitorsObserver& watcher) {
    // The new list has to be in place before the watcher attaches again, because an open found by
    // the second Answer() is answered from it. The first Answer() deals with whatever is still
    // unread before that. Neither does anything while answers are held.
    SetCompetitors(runId, std::move(competitors));
    CRun* run = Comm().FindRun(runId);
    watcher.Detach(run);
    Answer();
    watcher.Attach(run);
    Answer();
}

void ResultManagerEcho::UpdateCompetitors(uint32_t ownerId, std::vector<Competitor> competitors) {
    SetCompetitors(ownerId, std::move(competitors));
    // Only the views subscribed under this name get the new list. No competitor records are sent,
    // and the combined views are not refreshed here.
    Resend("lgView_Competitors", ownerId, resultviews::CompetitorViewRows(CompetitorRows(ownerId)));
}

// Takes effect at the next subscribe; UpdateRunInfo() stores the rows the same way and also pushes
// them to the views already open.
void ResultManagerEcho::SetRunInfo(uint32_t runId, std::vector<resultviews::RunInfoRow> rows) {
    m_runInfo[runId] = std::move(rows);
}

// These rows have the lowest rank for lgView_Results: AnswerView() uses them only when the run has
// no class, timing, finish, lap time or correction results.
void ResultManagerEcho::SetResults(uint32_t runId, std::vector<resultviews::ResultRow> rows) {
    m_results[runId] = std::move(rows);
}

// Used together with the rows of SetResults() alone. A run with no flags set gets an empty map.
void ResultManagerEcho::SetResultFlags(uint32_t runId, std::map<int32_t, int32_t> flagsById) {
    m_resultFlags[runId] = std::move(flagsById);
}

// An entry is enough to switch the run's lgView_Results to the timing columns, even when the list
// is empty, because AnswerView() tests for the key and not for rows.
void ResultManagerEcho::SetTimingResults(uint32_t runId,
                                         std::vector<resultviews::TimingResultRow> rows) {
    m_timingResults[runId] = std::move(rows);
}

// AnswerView() does not remember views it answers with these rows, so a later call reaches only
// the next subscribe.
void ResultManagerEcho::SetFinishResults(uint32_t runId,
                                         std::vector<resultviews::FinishResultRow> rows) {
    m_finishResults[runId] = std::move(rows);
}

void ResultManagerEcho::SetResultsOfLap(uint32_t runId, int32_t leadLap,
                                        std::vector<resultviews::ResultRow> rows) {
    // Keyed by run and lead lap together. A view that asks for a lap with no entry gets no answer
    // at all.
    m_resultsOfLap[{runId, leadLap}] = std::move(rows);
}

void ResultManagerEcho::SetLapTimeResults(uint32_t runId,
                                          std::vector<resultviews::LapTimeResultRow> rows) {
    m_lapTimeResults[runId] = std::move(rows);
    // The rows are read back from the map because the parameter has just been moved from.
    Resend("lgView_Results", runId, resultviews::LapTimeResultRows(m_lapTimeResults[runId]));
}

void ResultManagerEcho::SetCorrectionResults(uint32_t runId,
                                             std::vector<resultviews::CorrectionResultRow> rows) {
    m_correctionResults[runId] = std::move(rows);
    // Resend() matches on the view's name and run, not on the kind of rows, and lap time views
    // have the same name. Give a run only one of the two kinds.
    Resend("lgView_Results", runId, resultviews::CorrectionResultRows(m_correctionResults[runId]));
}

void ResultManagerEcho::SetAnnouncementRows(uint32_t ownerId,
                                            std::vector<resultviews::AnnouncementRow> rows) {
    // A view already open does not see the new rows, since AnswerView() keeps no subscription for
    // lgView_Announcements.
    m_announcementRows[ownerId] = std::move(rows);
}

void ResultManagerEcho::UpdateRunInfo(uint32_t runId, std::vector<resultviews::RunInfoRow> rows) {
    m_runInfo[runId] = std::move(rows);
    Resend("lgView_RunInfo", runId, resultviews::RunInfoRows(m_runInfo[runId]));
}

// Pushes a full set of rows to each remembered view with this name and run, and sends nothing when
// there is none. Translations belong to no run and are sent with run id 0.
void ResultManagerEcho::Resend(const std::string& name, uint32_t runId, const Bytes& rows) {
    for (const ViewSubscription& subscription : m_viewSubscriptions) {
        if (subscription.runId != runId || subscription.name != name) {
            continue;
        }
        // Only the view id and the rows go out here; the columns went with the answer to the
        // subscribe.
        Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
            b.PutInt32(subscription.viewId);
            b.PutRawVector(rows);
        });
    }
}

void ResultManagerEcho::SetUnrelated(uint32_t runId, std::vector<resultviews::UnrelatedRow> rows) {
    m_unrelated[runId] = std::move(rows);
}

void ResultManagerEcho::DeliverUnrelatedAdded(uint32_t runId,
                                              const std::vector<resultviews::UnrelatedRow>& rows) {
    std::vector<resultviews::UnrelatedRow>& held = m_unrelated[runId];
    // Held rows grow first, so a view that subscribes later gets the old and the new rows in one
    // go.
    held.insert(held.end(), rows.begin(), rows.end());
    // Encodes just the rows passed in, because RM_ViewRowsAdded carries the difference and not the
    // whole list.
    const Bytes update = resultviews::UnrelatedRows(rows);
    for (const ResultSubscription& subscription : m_unrelatedSubscriptions) {
        if (subscription.runId == runId) {
            Deliver(RM_ViewRowsAdded, [&](CVxBuffer& b) {
                b.PutInt32(subscription.viewId);
                b.PutRawVector(update);
            });
        }
    }
}

void ResultManagerEcho::DeliverUnrelatedRemoved(
    uint32_t runId, const std::vector<resultviews::UnrelatedRow>& rows) {
    std::vector<resultviews::UnrelatedRow>& held = m_unrelated[runId];
    for (const resultviews::UnrelatedRow& row : rows) {
        // Rows are matched by id alone and all rows with that id go: with 1, 2 and 2 held,
        // removing 2 leaves 1.
        std::erase_if(held, [&row](const resultviews::UnrelatedRow& h) { return h.id == row.id; });
    }
    // The update names the rows as passed in, whether or not they were held, so a test can also
    // send the removal of a row the view never had.
    const Bytes update = resultviews::UnrelatedRows(rows);
    for (const ResultSubscription& subscription : m_unrelatedSubscriptions) {
        if (subscription.runId == runId) {
            Deliver(RM_ViewRowsRemoved, [&](CVxBuffer& b) {
                b.PutInt32(subscription.viewId);
                b.PutRawVector(update);
            });
        }
    }
}

// The order given here is the order SendMergeRows() uses, while the merge results view gets a copy
// sorted by position.
void ResultManagerEcho::SetMergeRows(uint32_t mergeId,
                                     std::vector<resultviews::MergeResultRow> rows) {
    m_mergeRows[mergeId] = std::move(rows);
}

// The owner may be a run or a merge. These rows outrank the others the owner has for
// lgView_Results and lgView_MergeResults.
void ResultManagerEcho::SetClassResults(uint32_t ownerId,
                                        std::vector<resultviews::ClassResultRow> rows) {
    m_classResults[ownerId] = std::move(rows);
}

void ResultManagerEcho::SetTrackRecords(uint32_t eventId, const std::vector<TrackRecord>& records) {
    // The data set's one track.
    constexpr uint32_t kTrack = 1;
    // The event is pointed at the track before the records arrive. If the comm has no such event
    // this step is skipped, and the records are still delivered for the track.
    if (Cevent* event = Comm().FindEvent(eventId)) {
        CModifyEvent modified;
        // Copying the base part carries the event's present values into the message, so that the
        // track id is the only one set anew.
        static_cast<CBaseEvent&>(modified) = *event;
        modified.SetTrackId(kTrack);
        Deliver(DM_ModifyEvent, [&modified](CVxBuffer& b) { WriteVxObject(b, modified); });
    }
    for (const TrackRecord& r : records) {
        CModifyTrackRecord record;
        record.SetId(r.id);
        record.SetClass(r.className);
        record.SetLapTime(r.lapTime);
        Deliver(DM_AddTrackRecord, [&record](CVxBuffer& b) {
            // The track's id comes before the record, the same layout AnswerTrack() relies on when
            // it writes a child's id at offset 4.
            b.PutUInt32(kTrack);
            WriteVxObject(b, record);
        });
    }
}

// Returns how many messages were read, including those held back or left without an answer. m_read
// lasts from call to call, so each message is read once: with three sent and m_read at 1, the
// second and third are read, then whatever their answers caused.
size_t ResultManagerEcho::Answer() {
    if (m_held) {
        return 0;
    }
    size_t count = 0;
    // Sent() is read anew each time round: an answer may make the comm send more.
    for (std::vector<CMessage*> sent = Sent(); m_read < sent.size(); sent = Sent()) {
        // m_read moves on before the message is handled. Read() counts on this when it notes the
        // place as m_read - 1, and a script that calls Answer() does not meet the same message
        // again.
        CMessage& message = *sent[m_read++];
        // The message stays in the sent list, so its read position is put back afterwards for
        // others who read it.
        const uint32_t position = message.GetPosition();
        message.Rewind();
        Read(message);
        message.SetPosition(position);
        ++count;
    }
    return count;
}

std::vector<std::string> ResultManagerEcho::JournalOf(uint16_t id) const {
    // An id has 16 bits and so always fills exactly four digits, which means that no id's prefix
    // can match the line of another. The rest of the line, such as a run id, does not matter here.
    const std::string prefix = Hex(id, "0x%04X");
    std::vector<std::string> lines;
    std::copy_if(m_journal.begin(), m_journal.end(), std::back_inserter(lines),
                 [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return lines;
}

// A script replaces the built-in answer entirely, and an empty one brings the built-in answer
// back.
void ResultManagerEcho::ScriptAnswer(uint16_t id, Script script) {
    if (script) {
        m_scripts[id] = std::move(script);
    } else {
        m_scripts.erase(id);
    }
}

void ResultManagerEcho::HoldBack(uint16_t id) {
    // Creating the entry is the whole effect: Read() parks a message when its id has a key here. A
    // second call keeps the places already noted.
    m_heldBack[id];
}

// Answers the parked messages in the order they were read and stops holding the id back. The
// result counts only those, not what the closing Answer() reads, and is 0 for an id that was not
// held.
size_t ResultManagerEcho::Release(uint16_t id) {
    const auto held = m_heldBack.find(id);
    if (held == m_heldBack.end()) {
        return 0;
    }
    const std::vector<size_t> places = std::move(held->second);
    // The entry goes before the replies are made, so a message with the same id that a reply
    // causes is answered at once and not parked again.
    m_heldBack.erase(held);
    const std::vector<CMessage*> sent = Sent();
    size_t count = 0;
    for (const size_t place : places) {
        // Places are indexes into Sent(). One that lies beyond the present list is skipped and not
        // counted.
        if (place < sent.size()) {
            CMessage& message = *sent[place];
            const uint32_t position = message.GetPosition();
            message.Rewind();
            // Calls Reply() and not Read(), because the message was journaled, and its commit
            // noted, when it was parked.
            Reply(message);
            message.SetPosition(position);
            ++count;
        }
    }
    // What the answers made the comm send is answered as usual.
    Answer();
    return count;
}

std::vector<CMessage*> ResultManagerEcho::MessagesTo(uint16_t module, int32_t id) const {
    std::vector<CMessage*> messages;
    for (CMessage* message : Sent()) {
        // A negative id matches every message to the module.
        if (message->GetDestinationModule() == module && (id < 0 || message->GetId() == id)) {
            messages.push_back(message);
        }
    }
    return messages;
}

// Looks through everything in Sent(), whether or not Answer() has reached it. Settings come in the
// order sent, a key written twice appears twice, and a payload that cannot be read is left out.
std::vector<std::pair<std::string, std::string>> ResultManagerEcho::SettingsWritten() const {
    std::vector<std::pair<std::string, std::string>> settings;
    for (CMessage* message : Sent()) {
        if (message->GetId() != DM_SetSetting) {
            continue;
        }
        const uint32_t position = message->GetPosition();
        message->Rewind();
        DMSetting setting;
        if (setting.ReadFrom(*message)) {
            settings.emplace_back(setting.key, setting.value);
        }
        message->SetPosition(position);
    }
    return settings;
}

std::vector<ResultManagerEcho::LogLine> ResultManagerEcho::LogLines() const {
    std::vector<LogLine> lines;
    // Log items are picked out of the module's own list here, not out of Sent(), and the read
    // position is restored for each one.
    for (const auto& message : m_module.m_sent) {
        if (message->GetId() != FakeModule::kLogItem) {
            continue;
        }
        const uint32_t position = message->GetPosition();
        message->Rewind();
        CLogItem item;
        ReadVxObject(*message, item);
        message->SetPosition(position);
        lines.push_back({item.GetCategory(), item.GetText(), item.GetPriority()});
    }
    return lines;
}

// Journals and notes commits before looking at m_heldBack, so a test can see that a message was
// sent while its answer is still outstanding.
void ResultManagerEcho::Read(CMessage& message) {
    const uint16_t id = message.GetId();
    std::string line = Hex(id, "0x%04X");
    // A payload too short for an id is journaled by message id alone. With an id, message 0x0102
    // for run 42 gives "0x0102 0000002A".
    if (IsRecordMessage(id) && message.GetLength() >= 4) {
        uint32_t runId = 0;
        message.GetUInt32(runId);
        // Back to the start, since the commit check and the reply below read the payload from its
        // first byte.
        message.Rewind();
        line += " " + Hex(runId, "%08X");
    }
    m_journal.push_back(line);
    if (IsCommittedRecord(id) && message.GetLength() >= 4) {
        uint32_t recordId = 0;
        message.GetUInt32(recordId);
        message.Rewind();
        // This is the id as the comm sent it. For an added record, the id given by the echo is
        // written later and only into the answer.
        m_commits.push_back({id, recordId, message.GetRequestTag()});
    }
    if (const auto held = m_heldBack.find(id); held != m_heldBack.end()) {
        // Stores the place and not the message; Release() looks it up again in Sent().
        held->second.push_back(m_read - 1);
        return;
    }
    Reply(message);
}

// Expects the message to be rewound. A script comes first and leaves nothing to the switch, so it
// must deliver any answer itself.
void ResultManagerEcho::Reply(CMessage& message) {
    const uint16_t id = message.GetId();
    if (const auto script = m_scripts.find(id); script != m_scripts.end()) {
        script->second(message);
        return;
    }
    switch (id) {
        case RM_LapRows: {
            RMRunRequest request;
            if (request.ReadFrom(message)) {
                SendLapRows(request.runId);
            }
            break;
        }
        case RM_SectionResults: {
            RMRunRequest request;
            if (request.ReadFrom(message)) {
                // The answer names the run and carries no groups, so the request is answered even
                // though there are no section results to give.
                Deliver(RM_SectionResults, [&request](CVxBuffer& b) {
                    RMSectionResultGroups{request.runId, {}}.WriteTo(b);
                });
            }
            break;
        }
        case RM_LapRowAdded:
            ApplyNewRow(message);
            break;
        case RM_LapRowsChanged:
            ApplyChangedRows(message);
            break;
        case DM_OpenRun: {
            uint32_t runId = 0;
            message.GetUInt32(runId);
            SendCompetitors(runId);
            break;
        }
        case DM_OpenEvent: {
            uint32_t eventId = 0;
            message.GetUInt32(eventId);
            SendEventCompetitors(eventId);
            break;
        }
        case DM_AddCompetitor:
            AddCompetitors(message);
            break;
        case DM_DeleteCompetitor:
            Bounce(message);
            BounceToJoined(message);
            break;
        case DM_ModifyEvent:
        case DM_ModifyRun:
        case DM_ModifyMerge:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            Bounce(message);
            break;
        case DM_ModifyCompetitor: {
            Bounce(message);
            BounceToJoined(message);
            uint32_t runId = 0;
            // Bounce() copies the payload through GetData() and takes the message as const, so
            // reading still starts at the run id here.
            message.GetUInt32(runId);
            // Has to follow the bounce: the timing rows take hidden and status from the comm's
            // competitor, which the bounced record updates.
            ResendTimingResults(runId);
            break;
        }
        case DM_OpenMerge: {
            uint32_t mergeId = 0;
            message.GetUInt32(mergeId);
            SendMergeRows(mergeId);
            break;
        }
        case DM_ModifyMergeRow:
        case DM_DeleteMergeRow:
            // The held rows are changed first, so that a later open or subscribe agrees with the
            // answer. Bounce() sends the whole payload wherever this left the read position.
            ApplyMergeRows(message);
            Bounce(message);
            break;
        case RM_ViewSubscribe:
        case RM_ViewRelease:
            AnswerView(message);
            break;
        case DM_AddAnnouncement:
            AddAnnouncement(message);
            break;
        case DM_AddTxTranslation:
        case DM_ModifyTxTranslation:
        case DM_DeleteTxTranslation:
            // A translation is keyed by its code, so it comes back as it went.
            Bounce(message);
            // Comes after the bounce because the rows are built from the comm's own translations
            // and not from a list kept here.
            Resend("lgView_TxTranslations", 0, TxTranslationRows());
            break;
        case DM_AddChampionship:
        case DM_ModifyChampionship:
        case DM_DeleteChampionship:
            AnswerChampionship(message);
            break;
        case DM_AddTrack:
        case DM_ModifyTrack:
        case DM_AddTimeline:
        case DM_ModifyTimeline:
        case DM_DeleteTimeline:
        case DM_AddSection:
        case DM_ModifySection:
        case DM_DeleteSection:
        case DM_AddTrackRecord:
        case DM_ModifyTrackRecord:
        case DM_DeleteTrackRecord:
            AnswerTrack(message);
            break;
        case DM_AddRun:
            AnswerNewRun(message);
            break;
        case DM_AddEvent:
            AnswerNewRecord(message, m_nextEventId);
            break;
        case DM_AddMerge:
            AnswerNewRecord(message, m_nextMergeId);
            break;
        // Other messages get no answer, but Read() has already journaled them.
        default:
            break;
    }
}

void ResultManagerEcho::SendLapRows(uint32_t runId) {
    // A run with no rows set gets an empty list, so the request does not go unanswered.
    const std::vector<RMLapRow>& rows = m_rows[runId];
    Deliver(RM_LapRows, [&](CVxBuffer& b) {
        RMLapRowList{runId, rows}.WriteTo(b, LapRowForm::kToClient);
    });
}

// Does the server's part for a row the comm adds: it gives the row its id, holds it and delivers
// it back. A payload that cannot be read is dropped without an answer.
void ResultManagerEcho::ApplyNewRow(CMessage& message) {
    RMLapRowAdding adding;
    if (!adding.ReadFrom(message, LapRowForm::kToServer)) {
        return;
    }
    // Whatever row id and competitor id arrived are overwritten. The counter runs across all runs,
    // so ids handed out here do not repeat between them.
    adding.row.rowId = m_nextRowId++;
    adding.row.competitorId = -1;
    m_rows[adding.runId].push_back(adding.row);
    DeliverRowAdded(adding.row, adding.runId);
}

void ResultManagerEcho::ApplyChangedRows(CMessage& message) {
    RMLapRowList list;
    if (!list.ReadFrom(message, LapRowForm::kToServer)) {
        return;
    }
    std::vector<RMLapRow>& held = m_rows[list.runId];
    std::vector<RMLapRow> changed;
    // Taken by value because the row is altered before it is stored. With row 5 held and rows 5
    // and 9 sent, only row 5 is replaced and delivered back.
    for (RMLapRow row : list.rows) {
        auto found = std::find_if(held.begin(), held.end(),
                                  [&row](const RMLapRow& h) { return h.rowId == row.rowId; });
        if (found == held.end()) {
            continue;  // the server knows no such row and drops it
        }
        // The held competitor id wins over the one in the message, so a change to a row cannot
        // move it to another competitor.
        row.competitorId = found->competitorId;
        *found = row;
        changed.push_back(row);
    }
    // When no row was known, nothing is delivered, not even an empty list.
    if (!changed.empty()) {
        DeliverRows(RM_LapRowsChanged, changed, list.runId);
    }
}

namespace {

// Writes the count and then the records, the shared middle part of the answers to DM_OpenRun and
// DM_OpenEvent.
void PutCompetitors(CVxBuffer& b, const std::vector<ResultManagerEcho::Competitor>& competitors) {
    b.PutInt32(static_cast<int32_t>(competitors.size()));
    for (const ResultManagerEcho::Competitor& c : competitors) {
        CBaseCompetitor record;
        record.SetId(c.id);
        record.SetNumber(c.number);
        record.SetFirstName(c.firstName);
        record.SetLastName(c.lastName);
        // Without a registration the number stands in. A registration set to an empty text counts
        // as set and stays empty.
        record.SetRegistration(c.registration.value_or(c.number));
        record.SetStartPosition(c.startPosition);
        record.SetGridComment(c.gridComment);
        record.SetClass(c.className);
        // The list wins over the single transponder. With an empty list and a transponder of 0,
        // the record keeps what it was constructed with.
        if (!c.transponders.empty()) {
            record.SetTransponders(c.transponders);
        } else if (c.transponder != 0) {
            record.SetTransponders({c.transponder});
        }
        record.SetSelectedTransponderIndex(c.selectedTransponder);
        record.SetTexts(c.texts);
        record.SetDriverNames(c.drivers);
        record.SetDriverRegistration(c.driverRegistration);
        record.SetHidden(c.hidden);
        record.SetStatus(c.status);
        record.SetPoints(c.points);
        // The flag gives the direction: false writes the record to the buffer, true reads it, as
        // AddCompetitors() does.
        record.Serialize(b, false);
    }
}

}  // namespace

void ResultManagerEcho::SendCompetitors(uint32_t runId) {
    // A run with no competitors set is answered with a count of 0. The lookup also creates its
    // entry, so competitor views subscribed after that get empty tables instead of no answer.
    const std::vector<Competitor>& competitors = m_competitors[runId];
    Deliver(DM_OpenRun, [&](CVxBuffer& b) {
        b.PutUInt32(runId);
        PutCompetitors(b, competitors);
        b.PutInt32(0);  // no announcements
    });
}

void ResultManagerEcho::SendEventCompetitors(uint32_t eventId) {
    // Uses find and not operator[], so an event without competitors set gets no answer and no
    // entry is made for it.
    const auto found = m_competitors.find(eventId);
    if (found == m_competitors.end()) {
        return;
    }
    Deliver(DM_OpenEvent, [&](CVxBuffer& b) {
        b.PutUInt32(eventId);
        PutCompetitors(b, found->second);
    });
}

// Gives each competitor an id, answers this comm and the joined ones, then refreshes the combined
// views of the owner.
void ResultManagerEcho::AddCompetitors(CMessage& message) {
    uint32_t ownerId = 0;
    int32_t count = 0;
    message.GetUInt32(ownerId).GetInt32(count);
    std::vector<CBaseCompetitor> added;
    for (int32_t i = 0; i < count && !message.Failed(); ++i) {
        uint32_t unused = 0;
        // Each incoming record is preceded by four bytes that must be read to reach it. The answer
        // has only the owner, the count and the records.
        message.GetUInt32(unused);
        CBaseCompetitor record;
        record.Serialize(message, true);
        // The counter is reached through a pointer that joined echoes share, so two of them do not
        // hand out the same id.
        record.SetId((*m_nextCompetitorId)++);
        added.push_back(std::move(record));
    }
    // All or nothing: if any record cannot be read, none is delivered or kept.
    if (message.Failed()) {
        return;
    }
    const auto put = [&](CVxBuffer& b) {
        b.PutUInt32(ownerId).PutInt32(static_cast<int32_t>(added.size()));
        for (CBaseCompetitor& record : added) {
            record.Serialize(b, false);
        }
    };
    Deliver(DM_AddCompetitor, put, message.GetRequestTag());
    for (ResultManagerEcho* joined : m_joined) {
        // Joined comms get the same records directly from their echo's Deliver(), with the
        // sender's request tag. Nothing is journaled on their side.
        joined->Deliver(DM_AddCompetitor, put, message.GetRequestTag());
    }
    for (const CBaseCompetitor& record : added) {
        // Kept apart from m_competitors: the combined rows take these in, while CompetitorRows()
        // lists only what the test has set.
        m_addedCompetitors[ownerId].emplace_back(record.GetNumber(), record.GetId());
    }
    for (const auto& [viewId, runId] : m_combinedSubscriptions) {
        if (runId == ownerId) {
            const Bytes rows = CombinedRowsFor(runId);
            // A plain local, because a lambda cannot capture a structured binding before C++20.
            const int32_t view = viewId;
            Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
                b.PutInt32(view);
                b.PutRawVector(rows);
            });
        }
    }
}

// Lists the run's own competitors, then those added to it, then the event's whose number the run
// does not have. With 7 in the run and 7 and 9 in the event, the rows are the run's 7 and the
// event's 9.
Bytes ResultManagerEcho::CombinedRowsFor(uint32_t runId) {
    std::vector<resultviews::CombinedCompetitorRow> rows;
    std::vector<std::string> inRun;
    const auto add = [&](const std::string& number, uint32_t owner, uint32_t id) {
        // emplace() leaves an existing entry alone, so a number keeps its row id each time the
        // rows are built. If 7 got 1 and 9 got 2, then 9 still has 2 after it moves from the event
        // into the run.
        const auto held =
            m_combinedRowIds.emplace(number, static_cast<int32_t>(m_combinedRowIds.size() + 1));
        rows.push_back({held.first->second, number, owner, id});
        if (owner == runId) {
            inRun.push_back(number);
        }
    };
    for (const Competitor& c : m_competitors[runId]) {
        add(c.number, runId, c.id);
    }
    for (const auto& [number, id] : m_addedCompetitors[runId]) {
        add(number, runId, id);
    }
    for (const Competitor& c : m_competitors[kEvent]) {
        if (std::find(inRun.begin(), inRun.end(), c.number) == inRun.end()) {
            add(c.number, kEvent, c.id);
        }
    }
    return resultviews::CombinedCompetitorRows(rows);
}

void ResultManagerEcho::SendMergeRows(uint32_t mergeId) {
    const std::vector<resultviews::MergeResultRow>& rows = m_mergeRows[mergeId];
    Deliver(DM_OpenMerge, [&](CVxBuffer& b) {
        b.PutUInt32(mergeId).PutInt32(static_cast<int32_t>(rows.size()));
        for (const resultviews::MergeResultRow& r : rows) {
            CBaseMergeRow record;
            record.SetRowKey(r.id);
            // The position travels as a signed 16-bit value, and ApplyMergeRows() casts it back to
            // unsigned when a changed row returns.
            record.SetPosition(static_cast<int16_t>(r.position));
            record.SetNumber(r.number);
            record.SetFirstName(r.firstName);
            record.SetLastName(r.lastName);
            record.SetStatus(r.status);
            record.SetClass(r.className);
            record.GetMainCell().SetValueC(r.points);
            record.Serialize(b, false);
        }
        b.PutInt32(0);  // no announcements
    });
}

// Reads a merge id, a count and the entries. A delete entry is a key alone, a modify entry is a
// key and a full record. It rewinds the message itself and stops at the first entry that fails to
// read.
void ResultManagerEcho::ApplyMergeRows(CMessage& copy) {
    copy.Rewind();
    uint32_t mergeId = 0;
    int32_t count = 0;
    copy.GetUInt32(mergeId).GetInt32(count);
    std::vector<resultviews::MergeResultRow>& rows = m_mergeRows[mergeId];
    for (int32_t i = 0; i < count && !copy.Failed(); ++i) {
        if (copy.GetId() == DM_DeleteMergeRow) {
            uint32_t key = 0;
            copy.GetUInt32(key);
            rows.erase(
                std::remove_if(rows.begin(), rows.end(),
                               [key](const resultviews::MergeResultRow& r) { return r.id == key; }),
                rows.end());
            continue;
        }
        uint32_t key = 0;
        copy.GetUInt32(key);
        CBaseMergeRow record;
        // The record is read even when its key turns out to be unknown; otherwise the next key
        // would be taken from the middle of it.
        record.Serialize(copy, true);
        if (resultviews::MergeResultRow* held = FindMergeRow(rows, key)) {
            // Position is the one value taken over. Other changes in the record go back to the
            // comm with the bounce but do not alter the held row.
            held->position = static_cast<uint16_t>(record.GetPosition());
        }
    }
}

// Answers a subscribe with columns and then rows, chosen by the view's name and by what the test
// has set for the id. The order of the branches is their rank when an owner has several kinds of
// results.
void ResultManagerEcho::AnswerView(CMessage& message) {
    std::string name;
    int32_t viewId = 0;
    message.GetString(name).GetInt32(viewId);
    CParameters parameters;
    parameters.Serialize(message, true);
    const auto runId = static_cast<uint32_t>(parameters.GetInt64Value("UniqueID"));
    m_journal.back() += " " + name + " " + Hex(runId, "%08X");
    // Anything but a subscribe is a release. The view id is dropped from each subscription list,
    // since the message does not tell which one holds it, and no answer goes out.
    if (message.GetId() != RM_ViewSubscribe) {
        std::erase_if(m_timingSubscriptions,
                      [viewId](const ResultSubscription& s) { return s.viewId == viewId; });
        std::erase_if(m_combinedSubscriptions, [viewId](const std::pair<int32_t, uint32_t>& s) {
            return s.first == viewId;
        });
        std::erase_if(m_unrelatedSubscriptions,
                      [viewId](const ResultSubscription& s) { return s.viewId == viewId; });
        std::erase_if(m_viewSubscriptions,
                      [viewId](const ViewSubscription& s) { return s.viewId == viewId; });
        return;
    }
    Bytes columns;
    Bytes rows;
    if ((name == "lgView_Results" || name == "lgView_MergeResults") &&
        m_classResults.count(runId) != 0) {
        columns = resultviews::ClassResultColumns();
        rows = resultviews::ClassResultRows(m_classResults[runId]);
    } else if (name == "lgView_Results" && m_timingResults.count(runId) != 0) {
        // Hidden and shown competitors are separate views of the same run. The choice is kept with
        // the subscription so that resent rows are filtered in the same way.
        const bool hidden = parameters.GetInt64Value("ShowHidden") == 1;
        m_timingSubscriptions.push_back({viewId, runId, hidden});
        columns = resultviews::TimingResultColumns();
        rows = TimingRowsFor(runId, hidden);
    } else if (const auto lap = m_resultsOfLap.find(
                   {runId, static_cast<int32_t>(parameters.GetInt64Value("LeadLap"))});
               name == "lgView_ResultsOfLap" && lap != m_resultsOfLap.end()) {
        columns = resultviews::ResultColumns();
        rows = resultviews::ResultRows(lap->second);
    } else if (name == "lgView_CombinedCompetitors" && m_competitors.count(runId) != 0) {
        m_combinedSubscriptions.emplace_back(viewId, runId);
        columns = resultviews::CombinedCompetitorColumns();
        rows = CombinedRowsFor(runId);
    } else if (name == "lgView_Results" && m_finishResults.count(runId) != 0) {
        columns = resultviews::FinishResultColumns();
        rows = resultviews::FinishResultRows(m_finishResults[runId]);
    } else if (name == "lgView_UnrelatedTx" && m_unrelated.count(runId) != 0) {
        m_unrelatedSubscriptions.push_back({viewId, runId, false});
        columns = resultviews::UnrelatedColumns();
        rows = resultviews::UnrelatedRows(m_unrelated[runId]);
    } else if (name == "lgView_Results" && m_lapTimeResults.count(runId) != 0) {
        m_viewSubscriptions.push_back({viewId, runId, name});
        columns = resultviews::LapTimeResultColumns();
        rows = resultviews::LapTimeResultRows(m_lapTimeResults[runId]);
    } else if (name == "lgView_Results" && m_correctionResults.count(runId) != 0) {
        m_viewSubscriptions.push_back({viewId, runId, name});
        columns = resultviews::CorrectionResultColumns();
        rows = resultviews::CorrectionResultRows(m_correctionResults[runId]);
    } else if (name == "lgView_Announcements" && m_announcementRows.count(runId) != 0) {
        columns = resultviews::AnnouncementColumns();
        rows = resultviews::AnnouncementRows(m_announcementRows[runId]);
    } else if (name == "lgView_CompetitorClass" && m_competitors.count(runId) != 0) {
        // One row per class of the scripted competitors, in the order of the names.
        std::map<std::string, int32_t> counts;
        // The map sorts by name and row ids count from 1: classes B, A and B give A with id 1 and
        // count 1, then B with id 2 and count 2.
        for (const Competitor& c : m_competitors[runId]) {
            ++counts[c.className];
        }
        std::vector<resultviews::ClassRow> classes;
        for (const auto& [className, count] : counts) {
            classes.push_back({static_cast<int32_t>(classes.size() + 1), className, count});
        }
        columns = resultviews::ClassColumns();
        rows = resultviews::ClassRows(classes);
    } else if (name == "lgView_Competitors" && m_competitors.count(runId) != 0) {
        m_viewSubscriptions.push_back({viewId, runId, name});
        columns = resultviews::CompetitorViewColumns();
        rows = resultviews::CompetitorViewRows(CompetitorRows(runId));
    } else if (name == "lgView_TxTranslations") {
        // Stored under run id 0, whatever the request carried, to match the 0 that Reply() passes
        // to Resend().
        m_viewSubscriptions.push_back({viewId, 0, name});
        columns = resultviews::TxTranslationColumns();
        rows = TxTranslationRows();
    } else if (name == "lgView_RunInfo" && m_runInfo.count(runId) != 0) {
        m_viewSubscriptions.push_back({viewId, runId, name});
        columns = resultviews::RunInfoColumns();
        rows = resultviews::RunInfoRows(m_runInfo[runId]);
    } else if (name == "lgView_Results" && m_results.count(runId) != 0) {
        columns = resultviews::ResultColumns();
        rows = resultviews::ResultRows(m_results[runId], m_resultFlags[runId]);
    } else if (name == "lgView_MergeResults" && m_mergeRows.count(runId) != 0) {
        // Sorts a copy, so the held order stays as it was for SendMergeRows(). The stable sort
        // keeps rows with equal positions in that order.
        std::vector<resultviews::MergeResultRow> ordered = m_mergeRows[runId];
        std::stable_sort(
            ordered.begin(), ordered.end(),
            [](const resultviews::MergeResultRow& a, const resultviews::MergeResultRow& b) {
                return a.position < b.position;
            });
        columns = resultviews::MergeResultColumns();
        rows = resultviews::MergeResultRows(ordered);
    } else {
        // With nothing set for this view there is no answer, and it is not remembered either, so
        // rows set later do not reach it until it subscribes again.
        return;
    }
    Deliver(RM_ViewSubscribe, [&](CVxBuffer& b) {
        b.PutInt32(viewId);
        b.PutRawVector(columns);
    });
    Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
        b.PutInt32(viewId);
        b.PutRawVector(rows);
    });
}

std::vector<resultviews::CompetitorViewRow> ResultManagerEcho::CompetitorRows(uint32_t ownerId) {
    std::vector<resultviews::CompetitorViewRow> rows;
    for (const Competitor& c : m_competitors[ownerId]) {
        // Follows PutCompetitors() in letting the number stand in for a missing registration. Only
        // the single transponder is shown, not the list.
        rows.push_back({static_cast<int32_t>(c.id), c.number, c.className,
                        c.firstName + " " + c.lastName, c.transponder,
                        c.registration.value_or(c.number)});
    }
    return rows;
}

Bytes ResultManagerEcho::TxTranslationRows() {
    std::vector<resultviews::TxTranslationRow> rows;
    // The comm's own list is the source, so a translation appears here only once its message has
    // been delivered.
    for (CBaseTxTranslation* t = Comm().GetFirstTxTranslation(); t != nullptr;
         t = Comm().GetNextTxTranslation()) {
        char code[21] = {};
        FormatTransponderCode(code, sizeof code, t->GetId());
        rows.push_back({t->GetId(), t->GetText(), code});
    }
    return resultviews::TxTranslationRows(rows);
}

Bytes ResultManagerEcho::TimingRowsFor(uint32_t runId, bool hidden) {
    std::vector<resultviews::TimingResultRow> rows;
    // A copy of each row, because status and marker are filled in from the comm's present record
    // while the rows the test set stay unchanged.
    for (resultviews::TimingResultRow row : m_timingResults[runId]) {
        const CBaseCompetitor* competitor =
            Comm().FindCompetitor(runId, static_cast<uint32_t>(row.id));
        // Only the lowest bit counts as hidden. A row whose competitor the comm does not know
        // counts as shown, so it is missing from the hidden view.
        const bool isHidden = competitor != nullptr && (competitor->GetHidden() & 0x1) != 0;
        if (isHidden != hidden) {
            continue;
        }
        if (competitor != nullptr) {
            row.status = CompetitorStatusText(competitor->GetStatus(), true);
            // A marker of 0 leaves the one the test gave the row.
            if (const uint8_t marker = CompetitorStatusMarker(competitor->GetStatus())) {
                row.marker = marker;
            }
        }
        rows.push_back(std::move(row));
    }
    return resultviews::TimingResultRows(rows);
}

void ResultManagerEcho::ResendTimingResults(uint32_t runId) {
    for (const ResultSubscription& subscription : m_timingSubscriptions) {
        if (subscription.runId != runId) {
            continue;
        }
        // Built anew for each view, since hiding a competitor takes its row out of the shown list
        // and puts it into the hidden one.
        const Bytes rows = TimingRowsFor(runId, subscription.hidden);
        Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
            b.PutInt32(subscription.viewId);
            b.PutRawVector(rows);
        });
    }
}

// Sends the payload back byte for byte under the same id and request tag, the way a server
// confirms a change it accepts as it is.
void ResultManagerEcho::Bounce(const CMessage& message) {
    const uint8_t* data = message.GetData();
    const std::vector<uint8_t> payload(data, data + message.GetLength());
    Deliver(
        message.GetId(), [&payload](CVxBuffer& b) { b.PutRawVector(payload); },
        message.GetRequestTag());
}

void ResultManagerEcho::BounceToJoined(const CMessage& message) {
    const uint8_t* data = message.GetData();
    const std::vector<uint8_t> payload(data, data + message.GetLength());
    // Goes straight to Deliver() and not through the other echo's Reply(), so two echoes joined to
    // each other do not pass a message back and forth.
    for (ResultManagerEcho* joined : m_joined) {
        joined->Deliver(
            message.GetId(), [&payload](CVxBuffer& b) { b.PutRawVector(payload); },
            message.GetRequestTag());
    }
}

// Links both ways, but only these two: a third echo joined to the other one is not reached from
// here. Each keeps a plain pointer to its partner, so both must live as long as either still
// answers messages.
void ResultManagerEcho::Join(ResultManagerEcho& other) {
    m_joined.push_back(&other);
    other.m_joined.push_back(this);
    // The other echo now counts with this one's counters and leaves its own behind, so join them
    // before either has given out ids.
    other.m_nextChampionshipId = m_nextChampionshipId;
    other.m_nextCompetitorId = m_nextCompetitorId;
}

void ResultManagerEcho::AnswerChampionship(const CMessage& message) {
    const uint8_t* data = message.GetData();
    std::vector<uint8_t> payload(data, data + message.GetLength());
    // Only an added championship gets an id. Modify and delete messages, and an add too short to
    // hold an id, go back as they came.
    if (message.GetId() == DM_AddChampionship && payload.size() >= 4) {
        // The record's id leads the payload, little-endian.
        const uint32_t id = (*m_nextChampionshipId)++;
        for (size_t i = 0; i < 4; ++i) {
            // Writes the lowest byte first: id 258 becomes 2, 1, 0, 0.
            payload[i] = static_cast<uint8_t>(id >> (8 * i));
        }
    }
    const auto put = [&payload](CVxBuffer& b) { b.PutRawVector(payload); };
    Deliver(message.GetId(), put, message.GetRequestTag());
    for (ResultManagerEcho* joined : m_joined) {
        joined->Deliver(message.GetId(), put, message.GetRequestTag());
    }
}

// Sends a track message back, with a new id written in for an added track, section or record. An
// added timeline keeps the id it came with, as do all modifies and deletes.
void ResultManagerEcho::AnswerTrack(const CMessage& message) {
    const uint8_t* data = message.GetData();
    std::vector<uint8_t> payload(data, data + message.GetLength());
    // Ids are little-endian: a track's leads its record, a child's follows its track's id.
    const auto putId = [&payload](size_t offset, uint32_t id, size_t bytes) {
        // Stops at the end of the payload, so a short message is never made longer.
        for (size_t i = 0; i < bytes && offset + i < payload.size(); ++i) {
            payload[offset + i] = static_cast<uint8_t>(id >> (8 * i));
        }
    };
    uint32_t trackId = 0;
    for (size_t i = 0; i < 4 && i < payload.size(); ++i) {
        trackId |= static_cast<uint32_t>(payload[i]) << (8 * i);
    }
    if (message.GetId() == DM_AddTrack) {
        putId(0, m_nextTrackId++, 4);
    } else if (message.GetId() == DM_AddSection) {
        // A section's id is a single byte and is counted for each track on its own, while record
        // ids take four bytes and run on across tracks.
        putId(4, m_nextSectionId[trackId]++, 1);
    } else if (message.GetId() == DM_AddTrackRecord) {
        putId(4, m_nextTrackRecordId++, 4);
    }
    Deliver(
        message.GetId(), [&payload](CVxBuffer& b) { b.PutRawVector(payload); },
        message.GetRequestTag());
}

void ResultManagerEcho::AddAnnouncement(const CMessage& message) {
    const uint8_t* data = message.GetData();
    std::vector<uint8_t> payload(data, data + message.GetLength());
    // Too short for both ids: no answer goes out and no announcement id is used up.
    if (payload.size() < 8) {
        return;
    }
    // The owner's id, then the announcement's, little-endian.
    const uint32_t id = m_nextAnnouncementId++;
    for (size_t i = 0; i < 4; ++i) {
        payload[4 + i] = static_cast<uint8_t>(id >> (8 * i));
    }
    Deliver(
        message.GetId(), [&payload](CVxBuffer& b) { b.PutRawVector(payload); },
        message.GetRequestTag());
}

void ResultManagerEcho::AnswerNewRun(const CMessage& message) {
    AnswerNewRecord(message, m_nextRunId);
}

// The counter comes by reference, so runs, events and merges are each numbered on their own. Apart
// from the id the record returns as sent. A payload under four bytes gets no answer and leaves the
// counter alone.
void ResultManagerEcho::AnswerNewRecord(const CMessage& message, uint32_t& nextId) {
    const uint8_t* data = message.GetData();
    std::vector<uint8_t> payload(data, data + message.GetLength());
    if (payload.size() < 4) {
        return;
    }
    // The record's id leads the payload, little-endian.
    const uint32_t id = nextId++;
    for (size_t i = 0; i < 4; ++i) {
        payload[i] = static_cast<uint8_t>(id >> (8 * i));
    }
    Deliver(
        message.GetId(), [&payload](CVxBuffer& b) { b.PutRawVector(payload); },
        message.GetRequestTag());
}
