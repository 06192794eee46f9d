/*
 * Draws a list from callbacks instead of stored items: the base asks for a cell or its colours,
 * and the rules given to SetRules answer.
 */
#include "console/exchange/ImportRowList.h"

#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"

#include <QAbstractItemView>
#include <QHeaderView>

#include <utility>

CImportRowList::CImportRowList(QWidget* parent) : CZelListCtrl(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setSectionsMovable(true);
}

// The rules are kept and called on later draws, so whatever they capture must live until they are
// replaced or the list is gone.
void CImportRowList::SetRules(Cell cell, Colors colors, Image image) {
    m_cell = std::move(cell);
    m_colors = std::move(colors);
    m_image = std::move(image);
}

bool CImportRowList::FillItem(ZListItem& item) const {
    if (!m_cell) {
        return false;
    }
    ++m_asked;
    item.text = m_cell(item.item, item.subItem);
    // The picture belongs to the row, so it is asked for once, with the first column.
    if (item.subItem == 0 && m_image) {
        item.image = m_image(item.item);
    }
    return true;
}

int CImportRowList::GetItemColors(ZListCustomDraw& draw) const {
    // The base fills in its colours first; the rule, if set, then overrides both.
    CZelListCtrl::GetItemColors(draw);
    if (m_colors) {
        const auto [text, back] = m_colors(draw.item);
        draw.clrText = text;
        draw.clrTextBk = back;
    }
    return 0;
}
