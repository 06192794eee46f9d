#include "tests/console/kit/TextFitCheck.h"

#include "console/ui/UTF8ComboBoxEx.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

#include <algorithm>

namespace {

std::string Quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

}  // namespace

std::string ComboTextFault(const CUTF8ComboBoxEx& box) {
    if (box.currentIndex() < 0) {
        return std::string();
    }
    QStyleOptionComboBox option;
    option.initFrom(&box);
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    const bool hasIcon = !box.itemIcon(box.currentIndex()).isNull();
    const int room = field.width() - (hasIcon ? box.iconSize().width() : 0);
    const QString shown = QString::fromStdString(box.ShownText());
    const QString whole = box.currentText();
    const int width = box.fontMetrics().horizontalAdvance(shown);
    if (width > room) {
        return Quoted(shown) + " is " + std::to_string(width) + " pixels wide in a field of " +
               std::to_string(room);
    }
    if (shown != whole && box.toolTip() != whole) {
        return Quoted(shown) + " is shown cut, with the tool tip " + Quoted(box.toolTip()) +
               " instead of " + Quoted(whole);
    }
    return std::string();
}

std::string ColumnFitFault(const QTableView& list) {
    const QAbstractItemModel* model = list.model();
    const QHeaderView& header = *list.horizontalHeader();
    if (model == nullptr) {
        return std::string();
    }
    // The room the style leaves around an item's text and a header's.
    const int cellMargins =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const int headerMargins =
        2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const QFontMetrics cellMetrics(list.font());
    const QFontMetrics headerMetrics(header.font());
    const int firstRow = std::max(0, list.rowAt(0));
    int lastRow = list.rowAt(list.viewport()->height() - 1);
    if (lastRow < 0) {
        lastRow = model->rowCount() - 1;
    }
    std::string faults;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (list.isColumnHidden(column) || header.isSectionHidden(column)) {
            continue;
        }
        const int width = header.sectionSize(column);
        const auto check = [&](const QString& text, int needed, const std::string& what) {
            if (needed > width) {
                faults += (faults.empty() ? "" : "; ") + what + " " + Quoted(text) + " needs " +
                          std::to_string(needed) + " pixels in a column " + std::to_string(width) +
                          " wide";
            }
        };
        if (header.isVisible()) {
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            check(caption, headerMetrics.horizontalAdvance(caption) + headerMargins, "the header");
        }
        for (int row = firstRow; row <= lastRow; ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            const bool hasIcon = index.data(Qt::DecorationRole).isValid();
            check(text,
                  cellMetrics.horizontalAdvance(text) + cellMargins +
                      (hasIcon ? list.iconSize().width() + cellMargins / 2 : 0),
                  "the cell");
        }
    }
    return faults;
}

std::string ColumnRowFault(const QTableView& list) {
    const QHeaderView& header = *list.horizontalHeader();
    int total = 0;
    for (int column = 0; column < header.count(); ++column) {
        if (!header.isSectionHidden(column)) {
            total += header.sectionSize(column);
        }
    }
    const int room = list.viewport()->width();
    return total > room ? "the columns are " + std::to_string(total) +
                              " pixels wide in a list of " + std::to_string(room)
                        : std::string();
}
