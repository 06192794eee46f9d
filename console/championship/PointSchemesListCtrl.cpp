/*
 * Shows the rows of a PointSchemesModel, fetching each cell's text from it on request, so Refresh
 * must follow a change of the model. Without a model the list is empty.
 */
#include "console/championship/PointSchemesListCtrl.h"

#include "console/championship/PointSchemesModel.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"

#include <QHeaderView>

CPointSchemesListCtrl::CPointSchemesListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    setWordWrap(false);
}

void CPointSchemesListCtrl::Refresh() {
    const int count = m_model != nullptr ? static_cast<int>(m_model->GetCount()) : 0;
    SetItemCount(count);
    if (count > 0) {
        // Redrawn even when the count is unchanged, since the texts may differ.
        RedrawItems(0, count - 1);
    }
}

int CPointSchemesListCtrl::GetSelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool CPointSchemesListCtrl::FillItem(ZListItem& item) const {
    item.text = m_model != nullptr && item.item >= 0
                    ? m_model->GetText(static_cast<size_t>(item.item), item.subItem)
                    : std::string();
    return true;
}

int CPointSchemesListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // Only the points column, the second, gets its own colour.
    if (draw.subItem == 1) {
        draw.clrText = kPointsColor;
    }
    return 0;
}
