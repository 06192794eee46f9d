/*
 * Turns a checked entry into queued changes on the connection and sends them together. SaveEntry
 * picks the record to change, StoreFields fills it from the typed fields, ApplyOptions queues
 * copies for the other lists, and Commit sends the queue or discards it. The copies are taken from
 * the filled record, so the fields have to be stored before the options are applied. Counterparts
 * in other lists are looked up by the registration the record holds at that moment, which is the
 * newly typed one.
 */
#include "console/events/CompetitorSaver.h"

#include "console/events/CompetitorEditRequest.h"
#include "console/events/CompetitorEntry.h"
#include "console/timing/CompetitorTransfer.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

#include <cstdlib>
#include <string>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// strtod reads the leading number and stops at the first character that doesn't fit: "12abc" gives
// 12, and text with no number at its start gives 0.
double ReadPoints(const std::string& text) {
    return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

}  // namespace

CompetitorSaver::CompetitorSaver(CRMComm& comm, IMessageBox& box) : m_comm(comm), m_box(box) {}

CompetitorSaver::Result CompetitorSaver::SaveEntry(CompetitorEditRequest& request,
                                                   const CompetitorEntry& entry,
                                                   const Options& options, Usage usage) {
    // A merge row takes the same fields as a competitor but returns before ApplyOptions, so no
    // option box has an effect on it.
    if (request.mode == CompetitorEditRequest::kEditMergeRow) {
        CModifyMergeRow* row = m_comm.ModifyMergeRow(request.ownerId, request.competitorId);
        if (row == nullptr) {
            return Gone();
        }
        StoreFields(*row, request, entry, usage);
        return Commit();
    }
    CModifyCompetitor* record = nullptr;
    if (request.IsNew()) {
        record = m_comm.NewCompetitor(request.ownerId);
    } else {
        // The competitor is looked up first because it may have been deleted while the editor was
        // open; a null here leaves the record null and ends in Gone.
        const CBaseCompetitor* stored =
            m_comm.FindCompetitor(request.ownerId, request.competitorId);
        record = stored != nullptr ? m_comm.ModifyCompetitor(request.ownerId, request.competitorId)
                                   : nullptr;
        // The stored record is asked, not the typed entry, and before StoreFields puts the typed
        // registration in. Only the lowest bit of the hidden value is cleared: 3 becomes 2, and
        // the other bits keep their state.
        if (record != nullptr && stored->GetRegistration().empty()) {
            // A placeholder of an unknown transponder becomes a competitor of its own.
            record->SetHidden(static_cast<uint8_t>(record->GetHidden() & ~1u));
        }
    }
    if (record == nullptr) {
        return Gone();
    }
    StoreFields(*record, request, entry, usage);
    ApplyOptions(request, *record, options);
    return Commit();
}

// Reached before any field is stored, so there is nothing to commit or discard.
CompetitorSaver::Result CompetitorSaver::Gone() {
    m_box.Show(nullptr, Text("razavMessageWarning_CompetitorAlreadyDeletedCannotSave"),
               Text("razavTitle_CompetitorAlreadyDeleted"), MB_OK | MB_ICONWARNING);
    return Result::kGone;
}

CompetitorSaver::Result CompetitorSaver::Commit() {
    if (!m_comm.CommitChanges(0, 0)) {
        // Left queued, the records would go out with some other window's commit.
        m_comm.DiscardChanges();
        return Result::kNotSent;
    }
    return Result::kSaved;
}

// Both names are set before the full name is built from the record. Points are stored without the
// correction: with 12 typed and a correction of 2, the record gets 10. Only a new competitor's
// request has its class text changed; an edit leaves it alone.
void CompetitorSaver::StoreFields(CBaseCompetitor& record, CompetitorEditRequest& request,
                                  const CompetitorEntry& entry, Usage usage) {
    record.SetNumber(entry.number);
    record.SetClass(entry.className);
    if (request.IsNew()) {
        request.classText = entry.className;
    }
    record.SetRegistration(entry.carRegistration);
    StoreTransponders(record, entry, usage);
    record.SetFirstName(entry.firstName);
    record.SetLastName(entry.lastName);
    record.BuildFullName();
    for (size_t i = 0; i < entry.additional.size(); ++i) {
        record.SetTextAt(i, entry.additional[i]);
    }
    // The field shows the points with their correction, which the server adds again.
    record.SetPoints(ReadPoints(entry.points) - record.GetCorrectionPoints());
    record.SetShortName(entry.label);
    record.SetDriverRegistration(entry.driverRegistration);
}

// The first code is never changed, even when it is 0. {5, 5, 7} becomes {5, 0, 7} and then {5, 7,
// 0}; {5, 7, 7} ends the same way; {5, 5, 5} leaves {5, 0, 0}.
std::array<uint32_t, 3> CompetitorSaver::Deduplicate(std::array<uint32_t, 3> codes) {
    if (codes[1] == codes[0] || codes[1] == codes[2]) {
        codes[1] = 0;
    }
    if (codes[2] == codes[0]) {
        codes[2] = 0;
    }
    // Has to follow both comparisons, since they are what can empty the second place.
    if (codes[1] == 0 && codes[2] != 0) {
        codes[1] = codes[2];
        codes[2] = 0;
    }
    return codes;
}

void CompetitorSaver::StoreTransponders(CBaseCompetitor& record, const CompetitorEntry& entry,
                                        Usage usage) {
    std::array<uint32_t, 3> read{};
    for (size_t i = 0; i < read.size(); ++i) {
        read[i] = DriverIdRows::ReadCode(m_comm, entry.transponders[i]);
    }
    // The main transponder is remembered by its code, not its position, because removing repeats
    // can move it. With {5, 5, 7} and the third radio checked, main is 7, although 7 ends up in
    // second place. An index outside 0 to 2 counts as the first field.
    const uint32_t main = read[static_cast<size_t>(
        entry.mainIndex >= 0 && entry.mainIndex < 3 ? entry.mainIndex : 0)];
    const std::array<uint32_t, 3> codes = Deduplicate(read);
    // Old codes are cleared before the new ones go in, so none survives in a place not written
    // below. The selection stays at 0 unless the "Main" radios are in use.
    record.SetTransponders({});
    record.SetSelectedTransponderIndex(0);
    for (size_t i = 0; i < codes.size(); ++i) {
        record.SetTransponderAt(i, codes[i]);
    }
    // The first three rows keep the codes just stored from the three fields; only rows from the
    // fourth on take theirs from the driver rows. Names come from the driver rows throughout.
    if (usage.team) {
        record.SetDriverNames({});
        for (int row = 0; row < DriverIdRows::kRows; ++row) {
            if (row >= 3) {
                record.SetTransponderAt(static_cast<size_t>(row),
                                        entry.drivers.GetTransponder(row));
            }
            record.SetDriverAt(static_cast<uint32_t>(row), entry.drivers.GetDriverName(row));
        }
    }
    // Done last, as the code can only be looked up once the codes are in their final places.
    if (usage.mainTransponder) {
        record.SetSelectedTransponderIndex(record.GetTransponderIndex(main));
    }
}

// The mode decides which options count. A competitor of the database itself gets no copies,
// because OwnerIsGroup is false for the database id.
void CompetitorSaver::ApplyOptions(const CompetitorEditRequest& request,
                                   const CModifyCompetitor& record, const Options& options) {
    switch (request.mode) {
        case CompetitorEditRequest::kNewInEvent:
            if (!request.OwnerIsGroup()) {
                return;
            }
            if (options.addToDatabase) {
                NewCopy(CompetitorEditRequest::kDatabase, record);
            }
            if (options.addToRuns) {
                for (const uint32_t runId : UnfinishedRunsOf(request.ownerId)) {
                    NewCopy(runId, record);
                }
            }
            return;
        case CompetitorEditRequest::kEditInEvent:
            if (!request.OwnerIsGroup()) {
                return;
            }
            if (options.updateDatabase) {
                UpdateDatabase(record);
            }
            if (options.updateRuns) {
                // kNew serves as "exclude no run": UnfinishedRunsOf never returns a run with that
                // id.
                UpdateRuns(request.ownerId, CompetitorEditRequest::kNew, record);
            }
            return;
        case CompetitorEditRequest::kEditInRun:
            if (options.updateDatabase) {
                UpdateDatabase(record);
            }
            if (options.updateGroup) {
                UpdateGroup(request.ownerId, record);
            }
            return;
        case CompetitorEditRequest::kCompleteInRun:
        case CompetitorEditRequest::kNewInRun:
            if (options.addToDatabase) {
                NewCopy(CompetitorEditRequest::kDatabase, record);
            }
            if (options.addToGroup) {
                if (const uint32_t group = GroupOfRun(request.ownerId); group != 0) {
                    AddToGroup(group, record);
                }
            }
            return;
        default:
            return;
    }
}

// Updates the database's holder of the registration, or adds a new competitor when none has it.
void CompetitorSaver::UpdateDatabase(const CModifyCompetitor& record) {
    if (const CBaseCompetitor* held = CompetitorTransfer::FindDuplicate(
            m_comm, CompetitorEditRequest::kDatabase, record.GetRegistration())) {
        ModifyCopy(CompetitorEditRequest::kDatabase, *held, record);
    } else {
        NewCopy(CompetitorEditRequest::kDatabase, record);
    }
}

// The edited run is passed on as the excluded one, since SaveEntry has already queued its record.
// The group's other runs are reached only when the group already holds the registration; otherwise
// the competitor is just added to the group.
void CompetitorSaver::UpdateGroup(uint32_t runId, const CModifyCompetitor& record) {
    const uint32_t group = GroupOfRun(runId);
    if (group == 0) {
        return;
    }
    if (const CBaseCompetitor* held =
            CompetitorTransfer::FindDuplicate(m_comm, group, record.GetRegistration())) {
        ModifyCopy(group, *held, record);
        UpdateRuns(group, runId, record);
    } else {
        AddToGroup(group, record);
    }
}

// Runs without a holder of the registration are passed over, so this never adds a competitor to a
// run.
void CompetitorSaver::UpdateRuns(uint32_t groupId, uint32_t excludedRunId,
                                 const CModifyCompetitor& record) {
    for (const uint32_t runId : UnfinishedRunsOf(groupId)) {
        if (runId == excludedRunId) {
            continue;
        }
        if (const CBaseCompetitor* held =
                CompetitorTransfer::FindDuplicate(m_comm, runId, record.GetRegistration())) {
            ModifyCopy(runId, *held, record);
        }
    }
}

void CompetitorSaver::AddToGroup(uint32_t groupId, const CModifyCompetitor& record) {
    NewCopy(groupId, record);
}

// GetNextRun takes no position, so the connection keeps the place in the walk. Collecting the ids
// first ends the walk before callers look up or queue anything.
std::vector<uint32_t> CompetitorSaver::UnfinishedRunsOf(uint32_t groupId) {
    std::vector<uint32_t> runs;
    // The default run is the template of new runs, no run of the group's.
    const CRun* defaults = m_comm.GetDefaultRun();
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (run->GetEventId() == groupId && !run->IsFinished() && run != defaults &&
            run->GetId() != CompetitorEditRequest::kNew) {
            runs.push_back(run->GetId());
        }
    }
    return runs;
}

// Callers take 0 as "no group" and skip the group's copy.
uint32_t CompetitorSaver::GroupOfRun(uint32_t runId) {
    const CRun* run = m_comm.FindRun(runId);
    return run != nullptr ? run->GetEventId() : 0;
}

// When no record can be had, this copy is left out without a message and the rest of the save goes
// on.
void CompetitorSaver::NewCopy(uint32_t ownerId, const CModifyCompetitor& record) {
    if (CModifyCompetitor* copy = m_comm.NewCompetitor(ownerId)) {
        CompetitorTransfer::CopyInto(*copy, record, true);
    }
}

// The held competitor only supplies the id to modify; the contents come from the edited record.
void CompetitorSaver::ModifyCopy(uint32_t ownerId, const CBaseCompetitor& held,
                                 const CModifyCompetitor& record) {
    if (CModifyCompetitor* copy = m_comm.ModifyCompetitor(ownerId, held.GetId())) {
        CompetitorTransfer::CopyInto(*copy, record, true);
    }
}
