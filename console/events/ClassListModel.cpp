/*
 * Finds, deletes and reclassifies competitors by their class text, and decides when a changed
 * class selection should take effect. The store functions keep no state and send their changes in
 * one commit; the selection part works on times passed in by the caller and holds the last applied
 * names.
 */
#include "console/events/ClassListModel.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

#include <algorithm>

namespace {

constexpr uint32_t kDatabase = 0x80000000;

}  // namespace

std::string ClassListModel::ItemText(const std::string& className, int32_t count) {
    return className + " (" + std::to_string(count) + ")";
}

// The comparison is exact, and an empty list of names matches no competitor.
std::vector<uint32_t> ClassListModel::CompetitorsOf(CRMComm& comm, uint32_t recordId,
                                                    const std::vector<std::string>& classes) {
    std::vector<uint32_t> ids;
    for (CBaseCompetitor* c = comm.GetFirstCompetitor(recordId); c != nullptr;
         c = comm.GetNextCompetitor(recordId)) {
        if (std::find(classes.begin(), classes.end(), c->GetClass()) != classes.end()) {
            ids.push_back(c->GetId());
        }
    }
    return ids;
}

std::string ClassListModel::DeleteQuestion(size_t competitors) {
    const CLanguages* languages = CLanguages::Current();
    const auto count = static_cast<int>(competitors);
    return languages == nullptr
               ? std::string("lgMsgGeneral_Delete_Classes_With_Competitors")
               : languages->FormatText("lgMsgGeneral_Delete_Classes_With_Competitors", count);
}

size_t ClassListModel::DeleteClasses(CRMComm& comm, uint32_t recordId,
                                     const std::vector<std::string>& classes) {
    // The ids are collected before the first delete, so the walk through the competitors never
    // runs over a list that is shrinking.
    const std::vector<uint32_t> ids = CompetitorsOf(comm, recordId, classes);
    for (const uint32_t id : ids) {
        comm.DeleteCompetitor(recordId, id);
    }
    if (!ids.empty()) {
        comm.CommitChanges(0, 0);
    }
    return ids.size();
}

// Ids for which the store gives no record are skipped and not counted; if that leaves none,
// nothing is committed.
size_t ClassListModel::GiveClass(CRMComm& comm, const std::vector<uint32_t>& competitorIds,
                                 const std::string& className) {
    size_t given = 0;
    for (const uint32_t id : competitorIds) {
        if (CModifyCompetitor* record = comm.ModifyCompetitor(kDatabase, id)) {
            record->SetClass(className);
            ++given;
        }
    }
    if (given != 0) {
        comm.CommitChanges(0, 0);
    }
    return given;
}

void ClassListModel::SelectionChanged(int64_t nowUs) {
    m_waiting = true;
    m_changedUs = nowUs;
}

// Each change restarts the delay: changes at 0 and 60,000 µs are taken at 160,000 at the earliest.
// The waiting flag is cleared even when the names turn out the same, so a class deselected and
// selected again causes no new filter. Order does not count: {A, B} after {B, A} is no change.
bool ClassListModel::TakeSelection(int64_t nowUs, const std::vector<std::string>& selected) {
    if (!m_waiting || nowUs - m_changedUs < kSelectionDelayUs) {
        return false;
    }
    m_waiting = false;
    const bool changed =
        selected.size() != m_applied.size() ||
        std::any_of(selected.begin(), selected.end(), [this](const std::string& name) {
            return std::find(m_applied.begin(), m_applied.end(), name) == m_applied.end();
        });
    if (changed) {
        m_applied = selected;
    }
    return changed;
}
