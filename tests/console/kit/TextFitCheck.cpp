/*
 * Measures whether texts and widgets fit the space they were given, and describes what does not.
 * An empty string means that no fault was found. WidgetFitFault walks a widget tree and hands
 * CUTF8ComboBoxEx boxes to ComboTextFault, while the two column checks take a table on their own.
 * Results depend on the current font, style and sizes, so the layout has to be settled before a
 * check runs.
 */
#include "tests/console/kit/TextFitCheck.h"

#include "console/ui/UTF8ComboBoxEx.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

#include <algorithm>

namespace {

std::string Quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

}  // namespace

// Accepts a shortened text provided that the tool tip gives the whole one. A box with nothing
// selected has no fault.
std::string ComboTextFault(const CUTF8ComboBoxEx& box) {
    if (box.currentIndex() < 0) {
        return std::string();
    }
    QStyleOptionComboBox option;
    option.initFrom(&box);
    // Asks the style for the text area, which leaves out the frame and the arrow.
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    const bool hasIcon = !box.itemIcon(box.currentIndex()).isNull();
    // The icon shares the field with the text: a field of 120 with a 16 pixel icon leaves 104, so
    // a text 110 wide is a fault.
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

// Checks the captions and the rows now in view, not the whole model, so rows scrolled out of sight
// go unmeasured. The faults found are joined with "; ".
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
    // rowAt gives -1 when the rows end above the viewport's bottom, and the model's last row is
    // used then. An empty model leaves lastRow at -1, so the row loop does not run.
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
        // Compares the needed width with the column being visited; an exact fit passes.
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
            // An icon adds its width and half the cell margins. With margins of 6, a text of 50
            // and an icon of 16, the cell needs 50 + 6 + 16 + 3 = 75 pixels.
            const bool hasIcon = index.data(Qt::DecorationRole).isValid();
            check(text,
                  cellMetrics.horizontalAdvance(text) + cellMargins +
                      (hasIcon ? list.iconSize().width() + cellMargins / 2 : 0),
                  "the cell");
        }
    }
    return faults;
}

// Sums the visible columns against the viewport, whose width excludes a vertical scroll bar.
// Columns of 120 and 200 make 320, a fault in a list of 300 but not in one of 320.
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

// Visits descendants at every depth and gathers their faults into one string. The area itself is
// not checked.
std::string WidgetFitFault(const QWidget& area) {
    std::string faults;
    const auto fault = [&faults](const QWidget& widget, const std::string& what) {
        // Widgets without an object name are reported by class name.
        const QString name = widget.objectName().isEmpty()
                                 ? QString::fromUtf8(widget.metaObject()->className())
                                 : widget.objectName();
        faults += (faults.empty() ? "" : "; ") + name.toStdString() + ": " + what;
    };
    for (const QWidget* widget : area.findChildren<QWidget*>()) {
        // isVisibleTo ignores whether the area itself is shown, so a window not yet on screen can
        // be checked. Child windows are skipped because their geometry is not relative to the
        // parent.
        if (!widget->isVisibleTo(&area) || widget->isWindow()) {
            continue;
        }
        const QWidget* parent = widget->parentWidget();
        // geometry() is in the parent's coordinates, as rect() is. The message gives horizontal
        // figures even when the overrun is vertical: "90+40 in 120" means a right edge at 130.
        if (parent != nullptr && !parent->rect().contains(widget->geometry())) {
            fault(*widget, "reaches out of its parent, " + std::to_string(widget->x()) + "+" +
                               std::to_string(widget->width()) + " in " +
                               std::to_string(parent->width()));
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // Buttons without text, such as those with just an icon, are passed over.
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width()) {
                fault(*widget, Quoted(button->text()) + " needs " +
                                   std::to_string(button->sizeHint().width()) + " pixels in " +
                                   std::to_string(button->width()));
            }
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            // A group box counts its title in its minimum width, so a narrower box cuts the title.
            if (group->minimumSizeHint().width() > group->width()) {
                fault(*widget, "the title " + Quoted(group->title()) + " is cut");
            }
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QStringList lines = label->text().split(QLatin1Char('\n'));
            const QFontMetrics metrics(label->font());
            for (const QString& line : lines) {
                // A wrapping label may break a long line, so it is judged by height alone.
                if (!label->wordWrap() && metrics.horizontalAdvance(line) > label->width()) {
                    fault(*widget, Quoted(line) + " is wider than its label");
                }
            }
            // Without wrapping, the height is the line count times the spacing: two lines at 15
            // pixels need 30.
            const int height = label->wordWrap()
                                   ? label->heightForWidth(label->width())
                                   : metrics.lineSpacing() * static_cast<int>(lines.size());
            if (height > label->height()) {
                fault(*widget, Quoted(label->text()) + " is taller than its label");
            }
        } else if (const auto* cutting = dynamic_cast<const CUTF8ComboBoxEx*>(widget)) {
            // Tested ahead of the plain combo box, so that these boxes are judged by the text they
            // show and not by their size hint.
            const std::string cut = ComboTextFault(*cutting);
            if (!cut.empty()) {
                fault(*widget, cut);
            }
        } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            // A plain combo box is held to the minimum width Qt asks for it, not to the width of
            // its current text.
            if (box->minimumSizeHint().width() > box->width()) {
                fault(*widget, Quoted(box->currentText()) + " does not fit its box");
            }
        }
    }
    return faults;
}
