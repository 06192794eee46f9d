/*
 * Lists the rows of a PointsEditModel and edits their points in a line edit laid over the cell.
 * EditRow opens the editor, eventFilter watches its keys and focus, and EndEdit closes it and
 * hands the text to the model. When the model accepts the text, a short timer opens the editor on
 * the following row. m_editor is set only while an edit is open, and the other methods rely on
 * that.
 */
#include "console/championship/PointsEditListCtrl.h"

#include "console/championship/PointsEditModel.h"
#include "console/ui/ZListItem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

constexpr int kPointsColumn = 0;

}  // namespace

CPointsEditListCtrl::CPointsEditListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    verticalHeader()->hide();
}

void CPointsEditListCtrl::Refresh() {
    const int count = m_model != nullptr ? static_cast<int>(m_model->GetRowCount()) : 0;
    SetItemCount(count);
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

// A row the model does not have gets an empty text, since the item count follows the model only at
// the next Refresh.
bool CPointsEditListCtrl::FillItem(ZListItem& item) const {
    if (m_model == nullptr || item.item < 0 ||
        static_cast<size_t>(item.item) >= m_model->GetRowCount()) {
        item.text.clear();
        return true;
    }
    const auto row = static_cast<size_t>(item.item);
    item.text = item.subItem == kPointsColumn ? m_model->GetPointsText(row)
                                              : Championship::PointsEditModel::GetPositionText(row);
    return true;
}

void CPointsEditListCtrl::EditRow(int row) {
    if (m_model == nullptr || row < 0 || static_cast<size_t>(row) >= m_model->GetRowCount()) {
        return;
    }
    // Drops an edit still open, so there is one editor at a time.
    EndEdit(false);
    clearSelection();
    SetRowSelected(row, true);
    const QModelIndex cell = model()->index(row, kPointsColumn);
    scrollTo(cell);
    m_editRow = row;
    m_editor = new QLineEdit(viewport());
    m_editor->setMaxLength(Championship::PointsEditModel::kMaxEntryLength);
    m_editor->setGeometry(visualRect(cell));
    m_editor->setText(QString::fromStdString(m_model->GetPointsText(static_cast<size_t>(row))));
    m_editor->selectAll();
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
}

void CPointsEditListCtrl::EndEdit(bool keep) {
    if (m_editor == nullptr) {
        return;
    }
    // The members are cleared first because hiding the editor or moving the focus can raise its
    // FocusOut; a nested EndEdit then finds no editor and returns.
    QLineEdit* editor = m_editor;
    const int row = m_editRow;
    m_editor = nullptr;
    m_editRow = -1;
    editor->removeEventFilter(this);
    editor->hide();
    const std::string text = editor->text().toStdString();
    // Deletion is deferred because this can run inside the editor's own key or focus event.
    editor->deleteLater();
    setFocus();
    if (!keep || m_model == nullptr) {
        return;
    }
    // The model may append a row here, so the list is refreshed before the next row is selected.
    // With three rows, ending row 2 makes four and returns 3.
    const int next = m_model->EndEdit(static_cast<size_t>(row), text);
    Refresh();
    if (next >= 0) {
        clearSelection();
        SetRowSelected(next, true);
        m_nextRow = next;
        SetTimer(kEditNextTimer, kEditNextDelayMs);
    }
}

void CPointsEditListCtrl::OnTimer(uint32_t id) {
    if (id != kEditNextTimer) {
        CZelListCtrl::OnTimer(id);
        return;
    }
    // Stopped before the edit starts, so one accepted entry opens one editor. EditRow checks the
    // row again, as rows may have been deleted meanwhile.
    KillTimer(kEditNextTimer);
    EditRow(m_nextRow);
}

bool CPointsEditListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        // Return ends the edit here rather than pressing the dialog's default button.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndEdit(key != Qt::Key_Escape);
                return true;
            }
        }
        // Losing the focus keeps the text just as Return does; returning false lets the editor
        // handle the event itself.
        if (event->type() == QEvent::FocusOut) {
            EndEdit(true);
            return false;
        }
    }
    return CZelListCtrl::eventFilter(watched, event);
}

void CPointsEditListCtrl::keyPressEvent(QKeyEvent* event) {
    const std::vector<int> rows = GetSelectedRows();
    // During an edit the line edit has the focus and handles Delete itself; this branch serves the
    // list's selected row.
    if (event->key() == Qt::Key_Delete && m_model != nullptr && !rows.empty()) {
        m_model->DeleteRow(static_cast<size_t>(rows.front()));
        Refresh();
        return;
    }
    CZelListCtrl::keyPressEvent(event);
}

void CPointsEditListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    CZelListCtrl::mouseReleaseEvent(event);
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid() && isEnabled()) {
        EditRow(under.row());
    }
}
