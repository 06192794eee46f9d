/*
 * Shows rows and columns of UTF-8 text in a table view. With the public constructor the cells live
 * in a QStandardItemModel, and the insert, set and get functions work on it. A derived list using
 * the OwnModel constructor leaves m_items null; those functions then refuse, while the counts
 * still follow whatever model the view has.
 */
#include "console/ui/UTF8ListCtrl.h"

#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZText.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>

// The delegated constructor sets up the view first; the item model, a child of this widget, is
// added afterwards.
CUTF8ListCtrl::CUTF8ListCtrl(QWidget* parent) : CUTF8ListCtrl(parent, OwnModel{}) {
    m_items = new QStandardItemModel(this);
    setModel(m_items);
}

CUTF8ListCtrl::CUTF8ListCtrl(QWidget* parent, OwnModel) : QTableView(parent), ZWnd(this) {
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
}

int CUTF8ListCtrl::InsertColumnUtf8(int column, const std::string& heading, int format, int width,
                                    int) {
    if (column < 0 || m_items == nullptr) {
        return -1;
    }
    // An index past the end is cut to an append: 5 in a list of three columns becomes 3.
    column = std::min(column, m_items->columnCount());
    if (!m_items->insertColumn(column)) {
        return -1;
    }
    auto* header = new QStandardItem(ZText::ToQ(heading));
    const Qt::Alignment alignment = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                    : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    m_items->setHorizontalHeaderItem(column, header);
    // The header has a section for the column only once the model has inserted it, so the width
    // comes last. A negative width keeps the header's default.
    if (width >= 0) {
        horizontalHeader()->resizeSection(column, width);
    }
    return column;
}

int CUTF8ListCtrl::InsertItemUtf8(int index, const std::string& text, int) {
    // The row's text goes into column 0, so a column must exist before rows are inserted.
    if (index < 0 || m_items == nullptr || m_items->columnCount() == 0) {
        return -1;
    }
    index = std::min(index, m_items->rowCount());
    if (!m_items->insertRow(index)) {
        return -1;
    }
    m_items->setItem(index, 0, new QStandardItem(ZText::ToQ(text)));
    return index;
}

bool CUTF8ListCtrl::SetItemTextUtf8(int item, int subItem, const std::string& text) {
    if (m_items == nullptr || item < 0 || item >= m_items->rowCount() || subItem < 0 ||
        subItem >= m_items->columnCount()) {
        return false;
    }
    // The model takes ownership of the new item and deletes the old one, so other data on the old
    // cell, such as an icon, goes with it.
    m_items->setItem(item, subItem, new QStandardItem(ZText::ToQ(text)));
    return true;
}

std::string CUTF8ListCtrl::GetItemTextUtf8(int item, int subItem) const {
    const QStandardItem* cell = m_items ? m_items->item(item, subItem) : nullptr;
    return cell ? ZText::FromQ(cell->text()) : std::string();
}

int CUTF8ListCtrl::MessageBoxUtf8(const std::string& text, const std::string& caption,
                                  unsigned type) {
    return ZServices::MessageBox().Show(this, text, caption, type);
}

void CUTF8ListCtrl::SetRowSelection(QAbstractItemView::SelectionMode mode) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(mode);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
}

int CUTF8ListCtrl::GetItemCount() const {
    // Asks the view's model rather than m_items, so a derived list must have set its model before
    // calling this.
    return model()->rowCount();
}

int CUTF8ListCtrl::GetColumnCount() const {
    return model()->columnCount();
}
