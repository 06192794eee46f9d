/*
 * Holds no rows of its own: the base list asks FillItem for a cell's text and picture and
 * GetItemColors for its colours, and both put the question to the model. Init has to come first,
 * since it hands over the model and makes the columns. After the model has rebuilt its rows,
 * Reload brings the row count in line with it.
 */
#include "console/setup/RestorePassingsListCtrl.h"

#include "console/setup/RestorePassingsModel.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"

#include <QAbstractItemView>

namespace {

// Passing times show milliseconds, as in the console's passing lists.
constexpr unsigned kDecimals = 3;

COLORREF ColourOf(const RestorePassingsModel::Rgb& rgb) {
    return RGB(rgb.r, rgb.g, rgb.b);
}

}  // namespace

CRestorePassingsListCtrl::CRestorePassingsListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    SetRowSelection(QAbstractItemView::ExtendedSelection);
}

void CRestorePassingsListCtrl::Init(const RestorePassingsModel* model) {
    m_model = model;
    // The strip's magenta is transparent.
    CZelPng strip;
    if (strip.LoadResource(kRowImages)) {
        m_images = ZImageList::FromStrip(strip.Render(strip.GetWidth(), strip.GetHeight()), 16, 16,
                                         RGB(255, 0, 255));
    }
    // The list gets the address of a member, so the pictures live as long as the control; if the
    // strip did not load, the member's initial 16 by 16 list is set.
    SetImageList(&m_images);
    const auto& columns = RestorePassingsModel::Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        AddColumn(static_cast<int>(i), CLanguages::CurrentText(columns[i].key), columns[i].key, {},
                  columns[i].right ? LVCFMT_RIGHT : LVCFMT_LEFT, columns[i].width, true);
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        ShowColumn(static_cast<int>(i));
    }
}

void CRestorePassingsListCtrl::Reload() {
    const int count = m_model != nullptr ? static_cast<int>(m_model->GetRowCount()) : 0;
    SetItemCount(count);
    // The count may be the same as before while the rows differ, so all are redrawn; an empty list
    // is left out because its range would be 0 to -1.
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

bool CRestorePassingsListCtrl::FillItem(ZListItem& item) const {
    if (m_model == nullptr || item.item < 0 ||
        static_cast<size_t>(item.item) >= m_model->GetRowCount()) {
        return false;
    }
    // The model counts in its own column numbers, so the list's position is translated first.
    const int column = GetHeaderItemData(item.subItem);
    item.text = m_model->CellText(static_cast<size_t>(item.item), column, kDecimals);
    item.image = m_model->CellPicture(static_cast<size_t>(item.item), column);
    return true;
}

int CRestorePassingsListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    if (m_model == nullptr || draw.item < 0 ||
        static_cast<size_t>(draw.item) >= m_model->GetRowCount()) {
        return CZelListCtrl::GetItemColors(draw);
    }
    const RestorePassingsModel::CellColours colours =
        m_model->GetCellColours(static_cast<size_t>(draw.item), GetHeaderItemData(draw.subItem));
    draw.clrText = ColourOf(colours.text);
    draw.clrTextBk = ColourOf(colours.back);
    return 0;
}
