/*
 * Copies a competitor's fields into plain values for an editor and writes edited values back to a
 * competitor of a run. Load only reads the record. Commit checks the owner, asks the comm for a
 * record to modify or a new one, sets the fields on it and ends with one commit.
 */
#include "console/decoders/CompetitorEdit.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

namespace {

// Owner ids with this bit are runs; events are negative.
constexpr uint32_t kRunOwner = 0x40000000;
constexpr uint32_t kEventOwner = 0x80000000;
constexpr uint8_t kHiddenBit = 0x01;

}  // namespace

CompetitorEdit::Values CompetitorEdit::Load(const CBaseCompetitor* competitor,
                                            size_t additionalFields) {
    Values values;
    // Sized before the null check, so a new competitor also gets one empty text per field.
    values.additional.resize(additionalFields);
    if (competitor == nullptr) {
        return values;
    }
    values.registration = competitor->GetRegistration();
    values.number = competitor->GetNumber();
    values.firstName = competitor->GetFirstName();
    values.lastName = competitor->GetLastName();
    values.className = competitor->GetClass();
    values.hidden = (competitor->GetHidden() & kHiddenBit) != 0;
    const std::vector<std::string>& texts = competitor->GetTexts();
    // Stops at the shorter of the two: with three fields and two stored texts the third stays
    // empty.
    for (size_t i = 0; i < additionalFields && i < texts.size(); ++i) {
        values.additional[i] = texts[i];
    }
    values.transponders = competitor->GetTransponders();
    return values;
}

bool CompetitorEdit::Commit(CRMComm& comm, uint32_t ownerId, uint32_t competitorId,
                            const Values& values) {
    // An id with both bits set, such as 0xC0000001, counts as an event and is refused.
    if ((ownerId & kEventOwner) != 0 || (ownerId & kRunOwner) == 0 ||
        comm.FindRun(ownerId) == nullptr) {
        return false;
    }
    CModifyCompetitor* record = competitorId == kNewCompetitor
                                    ? comm.NewCompetitor(ownerId)
                                    : comm.ModifyCompetitor(ownerId, competitorId);
    if (record == nullptr) {
        return false;
    }
    record->SetRegistration(values.registration);
    record->SetNumber(values.number);
    record->SetFirstName(values.firstName);
    record->SetLastName(values.lastName);
    // Follows both name setters, so the record already holds the new names when this runs.
    record->BuildFullName();
    record->SetClass(values.className);
    // Only bit 0 is the editor's to change: a stored 0x05 with hidden switched off becomes 0x04.
    const uint8_t others = record->GetHidden() & static_cast<uint8_t>(~kHiddenBit);
    record->SetHidden(static_cast<uint8_t>(others | (values.hidden ? kHiddenBit : 0)));
    for (size_t i = 0; i < values.additional.size(); ++i) {
        record->SetTextAt(i, values.additional[i]);
    }
    return comm.CommitChanges(0, 0);
}
