/*
 * Holds a copy of one championship's layout and footers, taken at construction, and puts that copy
 * on one or many championships in Apply. Apply checks the layout, gathers its targets, and then
 * changes and saves those that differ. Until then, edits in the form touch no championship.
 */
#include "console/championship/DisplayOptionsForm.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/OptionWords.h"
#include "core/foundation/Languages.h"

#include <algorithm>
#include <vector>

namespace {

// The constructor turns a view mode that fails this test into kNoLayout, which Apply then refuses
// until a layout is picked.
bool IsLayout(int32_t value) {
    return value == Championship::kViewEvent || value == Championship::kViewRun ||
           value == Championship::kViewRunEvent;
}

}  // namespace

DisplayOptionsForm::DisplayOptionsForm(const Championship::CChampionship& championship)
    : m_layout(IsLayout(championship.GetViewMode()) ? championship.GetViewMode() : kNoLayout),
      m_footers{championship.GetFooter1(), championship.GetFooter2(), championship.GetFooter3()} {}

DisplayOptionsForm::Outcome DisplayOptionsForm::Apply(CChampionshipList& list,
                                                      Championship::CChampionship& edited) const {
    Outcome outcome;
    if (!IsLayout(m_layout)) {
        outcome.message = CLanguages::CurrentText("lgMsgGeneral_Select_a_Layout");
        return outcome;
    }
    // The walk relies on a position the list itself keeps, so the targets are collected first and
    // nothing is saved until it has ended.
    std::vector<Championship::CChampionship*> targets;
    if (m_applyToAll) {
        for (Championship::CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
            targets.push_back(c);
        }
    }
    // The edited championship may not be walked yet (a new one waiting for its echo).
    if (std::find(targets.begin(), targets.end(), &edited) == targets.end()) {
        targets.push_back(&edited);
    }
    outcome.closed = true;
    for (Championship::CChampionship* championship : targets) {
        // Equal championships are counted neither as saved nor as not sent. With three targets,
        // one equal, one refused and one sent, saved is 1 and notSent is 1.
        if (!Differs(*championship)) {
            continue;
        }
        // A championship whose stored document could not be read is never saved over its
        // record, so it does not take options it could not keep.
        if (championship->IsRefused()) {
            ++outcome.notSent;
            continue;
        }
        championship->SetFooter1(m_footers[0]);
        championship->SetFooter2(m_footers[1]);
        championship->SetFooter3(m_footers[2]);
        championship->SetViewMode(m_layout);
        if (list.SaveChampionship(*championship) == CChampionshipList::SaveResult::kSent) {
            ++outcome.saved;
        } else {
            ++outcome.notSent;
        }
    }
    return outcome;
}

bool DisplayOptionsForm::Differs(const Championship::CChampionship& championship) const {
    return championship.GetViewMode() != m_layout || championship.GetFooter1() != m_footers[0] ||
           championship.GetFooter2() != m_footers[1] || championship.GetFooter3() != m_footers[2];
}
