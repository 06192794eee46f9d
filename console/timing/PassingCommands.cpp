/*
 * Carries out corrections on passings by filling modification copies and sending them in one
 * commit. Apply and MoveTime change rows of the lap view, while MakeUnrelated and
 * SwitchTransponder change competitor records instead. Each action looks up its records, obtains
 * the copies, sets the fields and ends in Commit; if a copy is refused it ends in Abandon. Both
 * exits leave nothing of a failed action in the queue of the shared connection, which the next
 * commit would otherwise send.
 */
#include "console/timing/PassingCommands.h"

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

#include <algorithm>

namespace {

// Keeps the low 29 bits of a transponder code; the top three are ignored when codes are compared.
constexpr uint32_t kNumberBits = 0x1FFFFFFF;

}  // namespace

// The connection is held by reference and must outlive this object.
PassingCommands::PassingCommands(CRMComm& comm, uint32_t runId) : m_comm(comm), m_runId(runId) {}

bool PassingCommands::Fits(Mark mark, const CRMLapViewRow& row) {
    switch (mark) {
        case Mark::kDelete:
        case Mark::kUndelete:
            return true;
        case Mark::kInvalidate:
        case Mark::kValidate:
            return !row.IsFlag();
        case Mark::kClearCorrection:
            return row.GetFields().value2 != 0;
        case Mark::kUnassign:
            // A competitor id of -1 means that the passing has none, so there is nothing to
            // unassign.
            return !row.IsFlag() && row.GetKind() != CRMLapViewRow::kKindTransponder &&
                   row.GetCompetitorId() != -1;
    }
    return false;
}

// Reports two different failures: held is null when the view or row is missing and nothing was
// queued, while a null result with held set means the copy was refused.
CRMLapViewRow* PassingCommands::Copy(uint32_t rowId, const CRMLapViewRow*& held) {
    CRMLapView* view = m_comm.FindLapView(m_runId);
    held = view != nullptr ? view->FindRow(rowId) : nullptr;
    return held != nullptr ? m_comm.ModifyLapViewRow(m_runId, *held) : nullptr;
}

bool PassingCommands::Commit() {
    if (m_comm.CommitChanges(0, 0)) {
        return true;
    }
    // What could not go now must not go with some later action.
    m_comm.DiscardChanges();
    return false;
}

bool PassingCommands::Abandon() {
    m_comm.DiscardChanges();
    return false;
}

// Rows that are gone or do not fit are skipped and not counted: invalidating three ids, of which
// one is a flag and one is gone, returns 1.
size_t PassingCommands::Apply(Mark mark, const std::vector<uint32_t>& rowIds) {
    CRMLapView* view = m_comm.FindLapView(m_runId);
    if (view == nullptr) {
        return 0;
    }
    size_t queued = 0;
    for (uint32_t id : rowIds) {
        const CRMLapViewRow* held = view->FindRow(id);
        if (held == nullptr || !Fits(mark, *held)) {
            continue;
        }
        CRMLapViewRow* copy = m_comm.ModifyLapViewRow(m_runId, *held);
        if (copy == nullptr) {
            // One refused copy drops the copies already filled for earlier rows too, hence 0 and
            // not the count so far.
            Abandon();
            return 0;
        }
        switch (mark) {
            case Mark::kDelete:
                copy->SetDeleted(true);
                break;
            case Mark::kUndelete:
                copy->SetDeleted(false);
                break;
            case Mark::kInvalidate:
                copy->SetInvalid(true);
                break;
            case Mark::kValidate:
                // Validating sets two fields, lifting the invalid mark and recording the
                // validation; invalidating leaves the validated field alone.
                copy->SetInvalid(false);
                copy->SetValidated(true);
                break;
            case Mark::kClearCorrection:
                copy->GetFields().value2 = 0;
                break;
            case Mark::kUnassign:
                copy->GetFields().transponder = CRMLapViewRow::kNoTransponder;
                break;
        }
        ++queued;
    }
    // Without a fitting row no commit is made.
    if (queued == 0) {
        return 0;
    }
    return Commit() ? queued : 0;
}

bool PassingCommands::MoveTime(uint32_t rowId, int64_t timeOfDay) {
    const CRMLapViewRow* held = nullptr;
    CRMLapViewRow* copy = Copy(rowId, held);
    if (copy == nullptr) {
        // Discards only when the row was found and its copy refused; for a missing row the queue
        // is left as it is.
        return held != nullptr ? Abandon() : false;
    }
    copy->GetFields().passingTime = timeOfDay;
    return Commit();
}

// Edits the competitor's transponder list and leaves the passing itself unchanged. Flags and
// passings without a competitor are refused before anything is queued.
bool PassingCommands::MakeUnrelated(uint32_t rowId) {
    CRMLapView* view = m_comm.FindLapView(m_runId);
    const CRMLapViewRow* row = view != nullptr ? view->FindRow(rowId) : nullptr;
    if (row == nullptr || row->IsFlag() || row->GetCompetitorId() == -1) {
        return false;
    }
    const uint32_t number = row->GetTransponderNumber();
    // The cast relies on the check for -1 above, which would otherwise turn into the id
    // 4294967295.
    CModifyCompetitor* competitor =
        m_comm.ModifyCompetitor(m_runId, static_cast<uint32_t>(row->GetCompetitorId()));
    if (competitor == nullptr) {
        return Abandon();
    }
    std::vector<uint32_t> codes = competitor->GetTransponders();
    // Removes each matching entry, whatever its top three bits: for number 5, the list 0x20000005,
    // 7 becomes 7.
    codes.erase(std::remove_if(codes.begin(), codes.end(),
                               [number](uint32_t code) { return (code & kNumberBits) == number; }),
                codes.end());
    competitor->SetTransponders(codes);
    return Commit();
}

// If A is number 7 with transponder X and B is number 12 with transponder Y, A's record ends as
// number 12 with X and B's as number 7 with Y.
bool PassingCommands::SwitchTransponder(uint32_t competitorA, uint32_t competitorB) {
    if (competitorA == competitorB) {
        return false;
    }
    // Fields not named here, the transponders among them, stay with their record; a new personal
    // field has to be added here to be switched.
    const auto take = [](CModifyCompetitor& into, const CBaseCompetitor& from) {
        into.SetNumber(from.GetNumber());
        into.SetClass(from.GetClass());
        into.SetRegistration(from.GetRegistration());
        into.SetDriverNames(from.GetDriverNames());
        into.SetFirstName(from.GetFirstName());
        into.SetLastName(from.GetLastName());
        // Points and correction points go over one to one: a sum would count a correction
        // twice.
        into.SetPoints(from.GetPoints());
        into.SetCorrectionPoints(from.GetCorrectionPoints());
        into.SetDriverRegistration(from.GetDriverRegistration());
    };
    const CBaseCompetitor* a = m_comm.FindCompetitor(m_runId, competitorA);
    // Nothing is queued yet, so a plain false is enough.
    if (a == nullptr) {
        return false;
    }
    // The records as they are, before either modification is filled.
    const CBaseCompetitor first = *a;
    CModifyCompetitor* intoA = m_comm.ModifyCompetitor(m_runId, competitorA);
    if (intoA == nullptr) {
        return Abandon();
    }
    const CBaseCompetitor* b = m_comm.FindCompetitor(m_runId, competitorB);
    CModifyCompetitor* intoB =
        b != nullptr ? m_comm.ModifyCompetitor(m_runId, competitorB) : nullptr;
    if (intoB == nullptr) {
        // A's half of the switch is queued already: it must not go with a later commit.
        return Abandon();
    }
    // Copied before the first take, so that both directions read the old values and neither reads
    // a half-switched record.
    const CBaseCompetitor second = *b;
    take(*intoA, second);
    take(*intoB, first);
    return Commit();
}
