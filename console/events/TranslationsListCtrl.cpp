/*
 * Adapts the shared list control to transponder translations: it turns selected rows into codes,
 * recolours one column and widens narrow columns after the base class has done its part.
 */
#include "console/events/TranslationsListCtrl.h"

#include "console/ui/ZListCustomDraw.h"

#include <QHeaderView>

#include <algorithm>

CTranslationsListCtrl::CTranslationsListCtrl(QWidget* parent) : CRMListCtrl(parent) {}

std::vector<uint32_t> CTranslationsListCtrl::GetSelectedCodes() const {
    std::vector<uint32_t> codes;
    for (const int row : GetSelectedRows()) {
        // A negative id is skipped, because the cast would turn -1 into 4294967295, which would
        // pass for a code.
        const int id = GetRowID(row);
        if (id >= 0) {
            codes.push_back(static_cast<uint32_t>(id));
        }
    }
    return codes;
}

int CTranslationsListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // The base colours go in first, so that column 1 can replace the text colour the base chose.
    const int result = CRMListCtrl::GetItemColors(draw);
    if (draw.subItem == 1) {
        draw.clrText = kCodeColor;
    }
    return result;
}

void CTranslationsListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
}
