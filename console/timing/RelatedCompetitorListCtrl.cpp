/*
 * Grays the text of rows whose competitor has passings in the run according to the queue, and
 * tells callers which competitor the selected row stands for. Both paths go through RowCompetitor,
 * which depends on the list's owner: a combined list reads the owner and competitor from the row's
 * cells, any other list uses its own owner id and the row's id.
 */
#include "console/timing/RelatedCompetitorListCtrl.h"

#include "console/timing/UnrelatedQueue.h"
#include "console/ui/ZListCustomDraw.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"

namespace {

constexpr COLORREF kHasPassings = 0xC0C0C0;

// False when the row has no such cell.
bool DWordOf(const CVxView& view, const CVxViewRow& row, const char* key, uint32_t& value) {
    const CVxViewCell* cell = view.GetCellByColumnName(&row, key);
    if (cell == nullptr) {
        return false;
    }
    value = cell->GetDWord();
    return true;
}

}  // namespace

CRelatedCompetitorListCtrl::CRelatedCompetitorListCtrl(QWidget* parent) : CRMListCtrl(parent) {}

bool CRelatedCompetitorListCtrl::RowCompetitor(const CVxViewRow& row, uint32_t& ownerId,
                                               uint32_t& competitorId,
                                               std::string& registration) const {
    const CVxView* view = GetView();
    if (view == nullptr) {
        return false;
    }
    if (m_ownerId == kCombined) {
        // Competitor ids start at 0: a row without the cells names no competitor.
        if (!DWordOf(*view, row, "lgHeader_Run_or_Group", ownerId) ||
            !DWordOf(*view, row, "lgHeader_CompetitorID", competitorId)) {
            return false;
        }
    } else {
        ownerId = m_ownerId;
        competitorId = static_cast<uint32_t>(row.GetId());
    }
    const CVxViewCell* cell = view->GetCellByColumnName(&row, "lgHeader_Car_RegNumber");
    // A missing registration cell isn't a failure: the row still names its competitor, with an
    // empty registration.
    registration = cell != nullptr ? cell->GetText() : std::string();
    return true;
}

bool CRelatedCompetitorListCtrl::GetSelectedCompetitor(uint32_t& ownerId,
                                                       uint32_t& competitorId) const {
    const CVxViewRow* row = GetSelectedRow();
    std::string registration;
    return row != nullptr && RowCompetitor(*row, ownerId, competitorId, registration);
}

int CRelatedCompetitorListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // The base class runs first so that the gray set below overrides any text color it chose; its
    // result is returned unchanged.
    const int result = CRMListCtrl::GetItemColors(draw);
    const CVxView* view = GetView();
    // A negative item has to be ruled out before the cast, which would turn -1 into a huge row
    // index.
    const CVxViewRow* row = view != nullptr && draw.item >= 0
                                ? view->GetVisibleRow(static_cast<size_t>(draw.item))
                                : nullptr;
    uint32_t ownerId = 0;
    uint32_t competitorId = 0;
    std::string registration;
    if (m_queue != nullptr && row != nullptr &&
        RowCompetitor(*row, ownerId, competitorId, registration) &&
        m_queue->HasPassingsInRun(ownerId, competitorId, registration)) {
        draw.clrText = kHasPassings;
    }
    return result;
}
