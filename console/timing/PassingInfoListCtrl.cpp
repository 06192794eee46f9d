/*
 * Draws the passing details as a table of two columns without storing the texts. The constructor
 * fixes the columns and the number of rows; FillItem then supplies each cell, the label from the
 * model's static keys and the value from the model itself. Refresh only asks for a redraw, so it
 * has to be called after the model has changed.
 */
#include "console/timing/PassingInfoListCtrl.h"

#include "console/timing/PassingInfoModel.h"
#include "console/ui/ZListItem.h"
#include "core/foundation/Languages.h"

#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int kLabelColumn = 0;
constexpr int kValueColumn = 1;

}  // namespace

CPassingInfoListCtrl::CPassingInfoListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    // Wide enough for the longest label of the language.
    int labelWidth = kLabelWidth;
    // The column starts at kLabelWidth and only grows: a label 150 pixels wide makes it 162, one
    // of 90 leaves it at 120.
    for (size_t line = 0; line < PassingInfoModel::kLineCount; ++line) {
        const QString label =
            QString::fromStdString(CLanguages::CurrentText(PassingInfoModel::LabelKey(line)));
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(label) + 12);
    }
    AddColumn(kLabelColumn, "", "Label", {}, LVCFMT_LEFT, labelWidth, true);
    AddColumn(kValueColumn, "", "Value", {}, LVCFMT_LEFT, kValueWidth, true);
    ShowColumn(kLabelColumn);
    ShowColumn(kValueColumn);
    horizontalHeader()->hide();
    // Fifteen lines in the list's height: rows of the font's height, as a report list has them.
    verticalHeader()->setMinimumSectionSize(1);
    // Qt bounds the default row height by the minimum, which is why the minimum was lowered first.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetItemCount(static_cast<int>(PassingInfoModel::kLineCount));
}

// Keeps the pointer without owning the model; with null the value cells get no text.
void CPassingInfoListCtrl::SetModel(const PassingInfoModel* model) {
    m_model = model;
    Refresh();
}

void CPassingInfoListCtrl::Refresh() {
    // The last index is inclusive, so fifteen lines are rows 0 to 14.
    RedrawItems(0, static_cast<int>(PassingInfoModel::kLineCount) - 1);
}

bool CPassingInfoListCtrl::FillItem(ZListItem& item) const {
    // A row outside the table counts as handled and its text is left as it came.
    if (item.item < 0 || static_cast<size_t>(item.item) >= PassingInfoModel::kLineCount) {
        return true;
    }
    const auto line = static_cast<size_t>(item.item);
    // Compares the column's id from AddColumn, not its position.
    if (GetHeaderItemData(item.subItem) == kLabelColumn) {
        item.text = CLanguages::CurrentText(PassingInfoModel::LabelKey(line));
    } else if (m_model != nullptr) {
        item.text = m_model->ValueAt(line);
    }
    return true;
}
