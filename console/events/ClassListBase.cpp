/*
 * Gives a class list its source and columns, and brings keys, double clicks and menu choices
 * together in OnCommand(). SetClassSource() has to run before a delete can do anything, because it
 * sets m_comm. The pictures are kept in m_images as well as in the list, since the class editor is
 * handed them too. The derived list's GetClassOwner() names the record the commands act on; with
 * kNoRecord, new, modify and delete do nothing. The selection is read from the view anew for every
 * command.
 */
#include "console/events/ClassListBase.h"

#include "console/app/DialogLib.h"
#include "console/events/ClassListMenu.h"
#include "console/events/ClassListModel.h"
#include "console/events/EventMenuPictures.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CClassListBase::CClassListBase(QWidget* parent, bool databaseWindow)
    : CRMListCtrl(parent), m_databaseWindow(databaseWindow) {}

void CClassListBase::SetClassSource(CRMComm* comm) {
    m_comm = comm;
    SetDataSource(nullptr, comm);
    m_emptyListText = CLanguages::CurrentText("lgHeader_No_Classes_Available");
    ShowClassColumns();
}

void CClassListBase::SetClassImages(const ZImageList* classImages) {
    m_images = classImages;
    SetImageList(classImages);
}

void CClassListBase::ShowClassColumns() {
    ShowColumn(std::string(kClassColumn));
    ShowColumn(std::string(kCountColumn));
}

// The row counts visible rows, so it follows the current sorting and filter. A negative row, no
// view, no such row or no class cell gives an empty string; the result alone does not tell a
// missing row from a class without text.
std::string CClassListBase::GetClassAt(int row) const {
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    const CVxViewCell* cell =
        viewRow != nullptr ? view->GetCellByColumnName(viewRow, kClassColumn) : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

std::vector<std::string> CClassListBase::GetSelectedClasses() const {
    std::vector<std::string> classes;
    for (const int row : GetSelectedRows()) {
        classes.push_back(GetClassAt(row));
    }
    return classes;
}

// Key ids and menu ids both arrive here, and ForKey() folds them together: 35001 becomes 33406. A
// known command that cannot run, for want of a dialog helper, an owner or a selection, still
// returns true and counts as handled.
bool CClassListBase::OnCommand(uint32_t command) {
    CDialogLib* lib = CDialogLib::Get();
    const uint32_t owner = GetClassOwner();
    const std::vector<std::string> selected = GetSelectedClasses();
    switch (ClassListMenu::ForKey(command)) {
        case ClassListMenu::kNewClass:
            if (lib != nullptr && owner != kNoRecord) {
                lib->ShowClassDialog(std::string(), true, owner, m_images);
            }
            return true;
        case ClassListMenu::kModifyClass:
            if (lib != nullptr && owner != kNoRecord && !selected.empty()) {
                lib->ShowClassDialog(selected.front(), false, owner, m_images);
            }
            return true;
        case ClassListMenu::kSelectAll:
            SelectAll(true);
            return true;
        case ClassListMenu::kDeleteClasses: {
            if (selected.empty() || m_comm == nullptr || owner == kNoRecord) {
                return true;
            }
            // A class is its competitors: the question says how many go.
            const size_t count = ClassListModel::CompetitorsOf(*m_comm, owner, selected).size();
            if (ZServices::MessageBox().Show(
                    this, ClassListModel::DeleteQuestion(count),
                    CLanguages::CurrentText("lgTitle_Confirm_Class_Delete"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return true;
            }
            // The names are already copied into selected, so dropping the selection loses nothing,
            // and no row is still selected while its competitors go.
            SelectAll(false);
            ClassListModel::DeleteClasses(*m_comm, owner, selected);
            return true;
        }
        default:
            return false;
    }
}

// The hook runs before the selection is read, so a selection it changes is the one the menu is
// built for.
void CClassListBase::ShowContextMenu(const QPoint& screenPoint) {
    OnMenuAsked();
    const std::vector<std::string> selected = GetSelectedClasses();
    RunContextMenu(EventMenuPictures::Items(
                       ClassListMenu::Build(m_databaseWindow, GetClassOwner(), selected.size(),
                                            selected.empty() ? std::string() : selected.front())),
                   screenPoint);
}

void CClassListBase::keyPressEvent(QKeyEvent* event) {
    if (!RunKeyCommand(event)) {
        CRMListCtrl::keyPressEvent(event);
    }
}

// With no class selected, the modify command ends without opening the editor.
void CClassListBase::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    OnCommand(ClassListMenu::kModifyClass);
}

void CClassListBase::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    ShowContextMenu(keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}
