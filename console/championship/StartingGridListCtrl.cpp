/*
 * Shows a starting grid model as a table and turns the user's actions into calls on it. SetData
 * creates the model and LoadGrid fills it; cell texts are fetched through FillItem, so after a
 * change the list only adjusts its row count and repaints. Most commands take the selected row,
 * call the model and end in Refresh. A drag passes through CanStartDrag, TakesDrag and OnDragEnd,
 * which share m_dragSource, while a comment edit runs from EditComment through eventFilter to
 * EndCommentEdit; both report success through Changed.
 */
#include "console/championship/StartingGridListCtrl.h"

#include "console/championship/StartingGridModel.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

using Championship::CStartingGridModel;

struct ColumnSpec {
    const char* key;
    int width;
};
// Created in this order; shown as 1, 2, 3, 4, 0.
constexpr ColumnSpec kColumns[] = {
    {"lgHeader_Comment", 100}, {"lgHeader_Start_Pos", 60}, {"lgHeader_No", 60},
    {"lgHeader_Name", 100},    {"lgHeader_Class", 90},
};
// The logical index, which stays 0 after the header section is moved; FillItem, GetItemColors and
// the comment editor all work with logical columns.
constexpr int kCommentColumn = 0;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CStartingGridListCtrl::CStartingGridListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    SetDragEnabled(true);
    SetDropEnabled(true);
}

// Defined here because the unique_ptr needs the complete model type to delete it, and the header
// only declares that type.
CStartingGridListCtrl::~CStartingGridListCtrl() = default;

// Replaces the model, so a pointer obtained earlier from Model() is no longer valid. The new model
// is empty until LoadGrid, and a null comm leaves the list without one.
void CStartingGridListCtrl::SetData(CRMComm* comm, uint32_t runId) {
    m_model = comm != nullptr ? std::make_unique<CStartingGridModel>(*comm, runId) : nullptr;
    // Columns are created on the first call only; a second pass would add them again and move the
    // comment section once more.
    if (GetColumnCount() != 0) {
        return;
    }
    int column = 0;
    for (const ColumnSpec& spec : kColumns) {
        InsertColumnUtf8(column++, Text(spec.key), LVCFMT_LEFT, spec.width);
    }
    // The comment goes last on screen.
    horizontalHeader()->moveSection(horizontalHeader()->visualIndex(kCommentColumn),
                                    GetColumnCount() - 1);
}

void CStartingGridListCtrl::LoadGrid() {
    if (m_model == nullptr) {
        return;
    }
    m_model->LoadGrid();
    Refresh();
}

bool CStartingGridListCtrl::SaveGrid() {
    return m_model != nullptr && m_model->SaveGrid();
}

// The result is -1 without a selection, so callers test the sign before casting to size_t, where
// -1 would become a huge index.
int CStartingGridListCtrl::GetSelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void CStartingGridListCtrl::Refresh() {
    const int count = m_model != nullptr ? static_cast<int>(m_model->GetCount()) : 0;
    // Inverting or sending to back keeps the length, so the redraw below must happen even when the
    // count is unchanged. The range is inclusive: 12 rows are redrawn as 0 to 11.
    if (count != GetItemCount()) {
        SetItemCount(count);
    }
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

void CStartingGridListCtrl::InsertEmptyPlace() {
    const int row = GetSelectedRow();
    // The empty place goes in before the selected row, so the entry that was there and those
    // behind it start one position later.
    if (row >= 0 && m_model != nullptr && m_model->InsertEmptyPlace(static_cast<size_t>(row))) {
        Refresh();
    }
}

void CStartingGridListCtrl::DeleteEmptyPlace() {
    const int row = GetSelectedRow();
    if (row >= 0 && m_model != nullptr && m_model->DeleteEmptyPlace(static_cast<size_t>(row))) {
        Refresh();
    }
}

void CStartingGridListCtrl::DeleteSelectedCompetitor() {
    const int row = GetSelectedRow();
    if (row < 0 || m_model == nullptr) {
        return;
    }
    const int answer = ZServices::MessageBox().Show(
        this, Text("lgMsgGeneral_Remove_the_selected_competitors"),
        Text("lgTitle_Confirm_Competitor_Remove"), MB_YESNO | MB_ICONQUESTION);
    // The deletion is queued in the run at once but committed only later, normally by SaveGrid.
    if (answer == IDYES && m_model->DeleteCompetitor(static_cast<size_t>(row))) {
        Refresh();
    }
}

void CStartingGridListCtrl::SendToBack() {
    const int row = GetSelectedRow();
    if (row >= 0 && m_model != nullptr && m_model->SendToBack(static_cast<size_t>(row))) {
        Refresh();
    }
}

void CStartingGridListCtrl::Invert(int32_t count) {
    if (m_model != nullptr) {
        m_model->Invert(count);
        Refresh();
    }
}

// Lays a line edit over the comment cell; the typed text reaches the model only when
// EndCommentEdit is called with keep set.
void CStartingGridListCtrl::EditComment() {
    const int row = GetSelectedRow();
    if (row < 0 || m_model == nullptr || m_model->IsEmptyPlace(static_cast<size_t>(row))) {
        return;
    }
    // An editor that is still open is closed first and its text dropped, so there is never more
    // than one.
    EndCommentEdit(false);
    // Scrolling has to precede visualRect, which gives the cell's place at the current scroll
    // position.
    scrollTo(model()->index(row, kCommentColumn));
    m_commentRow = row;
    // The viewport is the parent because visualRect returns viewport coordinates.
    m_commentEditor = new QLineEdit(viewport());
    m_commentEditor->setGeometry(visualRect(model()->index(row, kCommentColumn)));
    m_commentEditor->setText(QString::fromStdString(m_model->GetComment(static_cast<size_t>(row))));
    m_commentEditor->selectAll();
    m_commentEditor->installEventFilter(this);
    m_commentEditor->show();
    m_commentEditor->setFocus();
}

bool CStartingGridListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_commentEditor) {
        // Escape leaves the comment as it was; Return, and leaving the field, keep what was
        // typed, as a label edit does. Neither key reaches the dialog.
        // Return ends the edit here rather than pressing the dialog's default button.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndCommentEdit(key != Qt::Key_Escape);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            EndCommentEdit(true);
            // The edit has ended, but the line edit still needs the event for its own focus
            // handling, so it is not consumed.
            return false;
        }
    }
    return CZelListCtrl::eventFilter(watched, event);
}

// Closes the editor and, if asked, passes its text to SetComment. Does nothing when no editor is
// open, which makes repeated calls harmless.
void CStartingGridListCtrl::EndCommentEdit(bool keep) {
    if (m_commentEditor == nullptr) {
        return;
    }
    QLineEdit* editor = m_commentEditor;
    const int row = m_commentRow;
    // The members are cleared before anything that can move the focus. Hiding the editor or
    // showing SetComment's message may cause a focus-out, and a nested call must find no editor
    // instead of storing the text twice.
    m_commentEditor = nullptr;
    m_commentRow = -1;
    editor->removeEventFilter(this);
    editor->hide();
    const std::string text = editor->text().toStdString();
    // This can run inside the editor's own key or focus event, so the object must outlive the
    // call; deleteLater leaves the deletion to the event loop.
    editor->deleteLater();
    if (keep) {
        SetComment(row, text);
    }
    setFocus();
}

bool CStartingGridListCtrl::SetComment(int row, const std::string& text) {
    if (row < 0 || m_model == nullptr || m_model->IsEmptyPlace(static_cast<size_t>(row))) {
        return false;
    }
    // The row was checked above, so a refusal by the model here means a line break in the text.
    if (!m_model->SetComment(static_cast<size_t>(row), text)) {
        // The printed grid gives a comment one line.
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Grid_Comment_One_Line"),
                                     Text("lgHeader_Starting_Grid_Comment"),
                                     MB_OK | MB_ICONWARNING);
        return false;
    }
    // A comment alters neither the length nor the order, so one row is enough.
    RedrawItems(row, row);
    Changed();
    return true;
}

// Reached after a stored comment or a completed drag. Inserting, deleting, sending to back and
// inverting do not come here.
void CStartingGridListCtrl::Changed() {
    if (m_changed) {
        m_changed();
    }
}

bool CStartingGridListCtrl::FillItem(ZListItem& item) const {
    // A negative row must not be cast to an index; it gives an empty text, as does a list without
    // a model.
    item.text = m_model != nullptr && item.item >= 0
                    ? m_model->GetCellText(static_cast<size_t>(item.item), item.subItem)
                    : std::string();
    return true;
}

int CStartingGridListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    draw.clrText = draw.subItem == 0 || draw.subItem == 1 ? kPositionColor : RGB(0, 0, 0);
    return 0;
}

bool CStartingGridListCtrl::CanStartDrag(int row) {
    // Reset first, so that a refused drag leaves -1 behind and TakesDrag declines it.
    m_dragSource = -1;
    if (m_model == nullptr || row < 0 || m_model->IsEmptyPlace(static_cast<size_t>(row))) {
        return false;
    }
    // An open comment is stored while its row number still fits the competitor; after the move it
    // could belong to another.
    EndCommentEdit(true);
    m_dragSource = row;
    const auto index = static_cast<size_t>(row);
    // Columns 2 and 3 are the number and the name, so the label reads like "12" followed by the
    // driver's name.
    m_dragLabel = m_model->GetCellText(index, 2) + " " + m_model->GetCellText(index, 3);
    SetRowSelected(row, false);
    return true;
}

bool CStartingGridListCtrl::TakesDrag(QWidget* source) const {
    // Rows move within the grid only.
    return source == this && m_dragSource >= 0;
}

void CStartingGridListCtrl::OnDragEnd(QWidget* source) {
    // The target and source rows are taken before the base class finishes the drag, and
    // m_dragSource is cleared on every path, so a failed drop leaves no source behind.
    const int target = GetDropRow();
    const int dragged = m_dragSource;
    m_dragSource = -1;
    CZelListCtrl::OnDragEnd(source);
    if (source != this || target < 0 || dragged < 0 || m_model == nullptr ||
        !m_model->Move(static_cast<size_t>(dragged), static_cast<size_t>(target))) {
        return;
    }
    // Only rows between the two ends shift: a drag from row 5 to row 2 changes rows 2 to 5.
    RedrawItems(std::min(dragged, target), std::max(dragged, target));
    SelectAll(false);
    SetRowSelected(target, true);
    Changed();
}

void CStartingGridListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted even when no menu follows, so that the event does not travel on to the parent
    // widget.
    event->accept();
    if (GetSelectedRow() < 0) {
        return;
    }
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kSendToBack, Text("lgMenu_Send_To_Back")),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kInsertEmptyPlace, Text("lgMenu_Insert_Empty_Place")),
        ZMenuItem::Command(kDeleteEmptyPlace, Text("lgMenu_Delete_Empty_Place")),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kDeleteSelectedCompetitor, Text("lgMenu_Delete_Selected_Competitor")),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kEditComment, Text("lgMenu_Edit_Comment")),
    };
    const QPoint global = event->globalPos();
    const uint32_t command =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()});
    // 0 means that the menu was closed without a choice.
    if (command == 0) {
        return;
    }
    // A handler replaces the list's own execution, so an owner that sets one has to call OnCommand
    // itself for commands the list should carry out.
    if (m_command) {
        m_command(command);
    } else {
        OnCommand(command);
    }
}

// True means that the id was recognised, not that the grid changed; without a selected row the
// command does nothing and still returns true.
bool CStartingGridListCtrl::OnCommand(uint32_t id) {
    switch (id) {
        case kSendToBack:
            SendToBack();
            return true;
        case kInsertEmptyPlace:
            InsertEmptyPlace();
            return true;
        case kDeleteEmptyPlace:
            DeleteEmptyPlace();
            return true;
        case kDeleteSelectedCompetitor:
            DeleteSelectedCompetitor();
            return true;
        case kEditComment:
            EditComment();
            return true;
        default:
            return CZelListCtrl::OnCommand(id);
    }
}
