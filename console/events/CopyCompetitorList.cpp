/*
 * Shows a copy source's rows with the model's check marks and a text colour taken from the row's
 * flag word. The base list fills the item and its colours first, then the overrides here replace
 * the first column's image and the colours. Marks are read from the model at each fill, so a
 * caller that changes one has to redraw the rows.
 */
#include "console/events/CopyCompetitorList.h"

#include "console/events/CopyCompetitorsModel.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"

CCopyCompetitorList::CCopyCompetitorList(QWidget* parent) : CRMListCtrl(parent) {}

uint32_t CCopyCompetitorList::GetRowFlags(int row) const {
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    return viewRow != nullptr ? static_cast<uint32_t>(viewRow->GetGroup()) : 0;
}

std::vector<uint32_t> CCopyCompetitorList::GetSelectedIds() const {
    std::vector<uint32_t> ids;
    for (const int row : GetSelectedRows()) {
        const int id = GetRowID(row);
        // A row without a record id is left out, so there can be fewer ids than selected rows.
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}

bool CCopyCompetitorList::FillItem(ZListItem& item) const {
    const bool filled = CRMListCtrl::FillItem(item);
    if (item.subItem == 0) {
        // The mark belongs to the record id, so it follows the competitor when sorting moves the
        // row.
        const int id = GetRowID(item.item);
        const bool marked =
            m_model != nullptr && id >= 0 && m_model->IsMarked(static_cast<uint32_t>(id));
        item.image = marked ? kMarkedImage : kUnmarkedImage;
    }
    return filled;
}

int CCopyCompetitorList::GetItemColors(ZListCustomDraw& draw) const {
    const int result = CRMListCtrl::GetItemColors(draw);
    draw.clrTextBk = 0xFFFFFF;
    const CopyCompetitorsModel::Row row{0, GetRowFlags(draw.item)};
    draw.clrText = CopyCompetitorsModel::IsQualified(row) ? 0x000000 : kOtherText;
    return result;
}
