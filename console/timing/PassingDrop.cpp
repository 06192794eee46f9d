/*
 * Judges a drop on the passing list and works out the new time, without changing a row. Decide
 * tests the source, the presence of both rows and the movability in that order, and the first test
 * that fails gives the verdict. DropTime is reached only after all of them pass.
 */
#include "console/timing/PassingDrop.h"

#include "console/controls/FlagColors.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"

namespace {

constexpr uint32_t kGreen = 1;

}  // namespace

bool PassingDrop::CanDrag(const CRMLapViewRow& row, bool filterSet) {
    if (filterSet) {
        return false;
    }
    if (row.IsManual()) {
        return true;
    }
    if (!row.IsFlag()) {
        return false;
    }
    const RMLapRow& fields = row.GetFields();
    // time4 holds the decoder's clock, time5 the universal time.
    const bool green = FlagColorOf(row.GetFlags()) == kGreen && FlagKindOf(row.GetFlags()) == 0;
    return !green || fields.time4 == fields.time5;
}

int64_t PassingDrop::DropTime(const CRMLapViewRow& dragged, const CRMLapViewRow& target) {
    const int64_t targetTime = target.GetPassingTime();
    // For a row dragged from 5000000, a target at 8000000 gives 8001000 and one at 3000000 gives
    // 2999000. An equal target takes the second branch and gives 4999000.
    return targetTime > dragged.GetPassingTime() ? targetTime + kStepUs : targetTime - kStepUs;
}

PassingDrop::Decision PassingDrop::Decide(bool fromThisList, const CRMLapView* view,
                                          uint32_t draggedId, uint32_t targetId, bool filterSet) {
    Decision decision;
    if (!fromThisList) {
        decision.verdict = Verdict::kForeignSource;
        return decision;
    }
    const CRMLapViewRow* dragged = view != nullptr ? view->FindRow(draggedId) : nullptr;
    const CRMLapViewRow* target = view != nullptr ? view->FindRow(targetId) : nullptr;
    // The target needs a passing time because DropTime builds the new time from it.
    if (dragged == nullptr || target == nullptr || !target->HasPassingTime()) {
        decision.verdict = Verdict::kUnknownRow;
        return decision;
    }
    // A row let go on itself stays where it is.
    if (dragged == target || !CanDrag(*dragged, filterSet)) {
        decision.verdict = Verdict::kNotMovable;
        return decision;
    }
    decision.verdict = Verdict::kAccepted;
    decision.time = DropTime(*dragged, *target);
    return decision;
}
