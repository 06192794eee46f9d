/*
 * Presents the assignment rows in a list that works out each cell's text, picture and color on
 * request from the PointsAssignmentRows given to SetRows. SetRows draws nothing, so Refresh has to
 * follow it and each later change of the rows. A delegate adds the bold font by asking the list,
 * which in turn asks the rows.
 */
#include "console/championship/PointsAssignmentListCtrl.h"

#include "console/championship/PointsAssignmentRows.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/foundation/Languages.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// Draws the list's bold rows in a bold font.
class BoldRowDelegate : public QStyledItemDelegate {
public:
    // The list is made the delegate's parent and so deletes it, since setItemDelegate takes no
    // ownership.
    explicit BoldRowDelegate(CPointsAssignmentListCtrl& list)
        : QStyledItemDelegate(&list), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call fills the option, font included, from the model; bold set before it could
        // be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0 && m_list.IsBoldRow(index.row())) {
            option->font.setBold(true);
        }
    }

private:
    CPointsAssignmentListCtrl& m_list;
};

}  // namespace

CPointsAssignmentListCtrl::CPointsAssignmentListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    setWordWrap(false);
    setItemDelegate(new BoldRowDelegate(*this));
}

void CPointsAssignmentListCtrl::SetRows(const Championship::PointsAssignmentRows* rows,
                                        std::function<int(const std::string&)> imageOf) {
    m_rows = rows;
    m_imageOf = std::move(imageOf);
}

void CPointsAssignmentListCtrl::Refresh() {
    const int count = m_rows != nullptr ? static_cast<int>(m_rows->GetCount()) : 0;
    SetItemCount(count);
    // A changed scheme leaves the count the same, so the rows are redrawn as well. The range
    // includes its last row, so an empty list must not ask for 0 to -1.
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

bool CPointsAssignmentListCtrl::FillItem(ZListItem& item) const {
    item.text.clear();
    if (m_rows == nullptr || item.item < 0 ||
        static_cast<size_t>(item.item) >= m_rows->GetCount()) {
        return true;
    }
    const auto row = static_cast<size_t>(item.item);
    const Championship::PointsAssignmentRows::Row& data = m_rows->GetRows()[row];
    switch (item.subItem) {
        case 0:
            item.text = data.label;
            // A class of its own shows the class's picture.
            if (m_imageOf && data.key == data.label && !data.key.empty()) {
                // A combined row has the label "Am, Pro" but the key "Am\tPro", so it gets no
                // picture.
                item.image = m_imageOf(data.key);
            }
            break;
        case 1:
            item.text = m_rows->SchemeText(row, CLanguages::CurrentText("lgTitle_Select_Scheme"));
            break;
        default:
            item.text = data.key;
            break;
    }
    return true;
}

int CPointsAssignmentListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    if (draw.subItem == 1 && m_rows != nullptr && draw.item >= 0 &&
        m_rows->IsWithoutScheme(static_cast<size_t>(draw.item))) {
        draw.clrText = kWithoutSchemeColor;
    }
    return 0;
}

bool CPointsAssignmentListCtrl::IsBoldRow(int row) const {
    return m_rows != nullptr && row >= 0 && m_rows->IsBold(static_cast<size_t>(row));
}
