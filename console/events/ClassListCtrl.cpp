#include "console/events/ClassListCtrl.h"

#include "console/app/DialogLib.h"
#include "console/controls/ResultListKeys.h"
#include "console/events/ClassListMenu.h"
#include "console/events/ClassListModel.h"
#include "console/events/EventMenuPictures.h"
#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>

namespace {

constexpr const char* kClassColumn = "lgHeader_Class";
constexpr const char* kCountColumn = "lgHeader_Count";

std::string CellText(const CVxView* view, const CVxViewRow* row, const char* key) {
    const CVxViewCell* cell =
        view != nullptr && row != nullptr ? view->GetCellByColumnName(row, key) : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

}  // namespace

CClassListCtrl::CClassListCtrl(QWidget* parent) : CRMListCtrl(parent) {}

void CClassListCtrl::SetData(CRMComm* comm, const ZImageList* classImages) {
    m_comm = comm;
    m_images = classImages;
    SetImageList(classImages);
    SetDataSource(nullptr, comm);
    m_emptyListText = CLanguages::CurrentText("lgHeader_No_Classes_Available");
    ShowColumn(std::string(kClassColumn));
    ShowColumn(std::string(kCountColumn));
}

void CClassListCtrl::SetEventID(uint32_t recordId) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", recordId);
    OpenView(kView, false, parameters, 0);
    SetSortColumn(kClassColumn, true);
    m_recordId = recordId;
}

void CClassListCtrl::DetachView() {
    m_recordId = kNoRecord;
    CRMListCtrl::DetachView();
}

std::string CClassListCtrl::GetClassAt(int row) const {
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    return CellText(view, viewRow, kClassColumn);
}

std::vector<std::string> CClassListCtrl::GetSelectedClasses() const {
    std::vector<std::string> classes;
    for (const int row : GetSelectedRows()) {
        classes.push_back(GetClassAt(row));
    }
    return classes;
}

bool CClassListCtrl::FillItem(ZListItem& item) const {
    const bool filled = CRMListCtrl::FillItem(item);
    if (item.subItem != 0 || m_comm == nullptr) {
        return filled;
    }
    const CVxView* view = GetView();
    const CVxViewRow* row = view != nullptr && item.item >= 0
                                ? view->GetVisibleRow(static_cast<size_t>(item.item))
                                : nullptr;
    if (row == nullptr) {
        return filled;
    }
    const std::string name = CellText(view, row, kClassColumn);
    item.text = ClassListModel::ItemText(
        name, static_cast<int32_t>(std::atoi(CellText(view, row, kCountColumn).c_str())));
    item.image = m_comm->LookupNameIndex(name);
    return true;
}

bool CClassListCtrl::OnCommand(uint32_t command) {
    CDialogLib* lib = CDialogLib::Get();
    const std::vector<std::string> selected = GetSelectedClasses();
    switch (ClassListMenu::ForKey(command)) {
        case kNewClass:
            if (lib != nullptr && m_recordId != kNoRecord) {
                lib->ShowClassDialog(std::string(), true, m_recordId, m_images);
            }
            return true;
        case kModifyClass:
            if (lib != nullptr && m_recordId != kNoRecord && !selected.empty()) {
                lib->ShowClassDialog(selected.front(), false, m_recordId, m_images);
            }
            return true;
        case kSelectAll:
            SelectAll(true);
            return true;
        case kDeleteClasses: {
            if (selected.empty() || m_comm == nullptr || m_recordId == kNoRecord) {
                return true;
            }
            // A class is its competitors: the question says how many go.
            const size_t count =
                ClassListModel::CompetitorsOf(*m_comm, m_recordId, selected).size();
            if (ZServices::MessageBox().Show(
                    this, ClassListModel::DeleteQuestion(count),
                    CLanguages::CurrentText("lgTitle_Confirm_Class_Delete"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return true;
            }
            ClassListModel::DeleteClasses(*m_comm, m_recordId, selected);
            SelectAll(false);
            return true;
        }
        default:
            return false;
    }
}

void CClassListCtrl::ShowContextMenu(const QPoint& screenPoint) {
    const std::vector<std::string> selected = GetSelectedClasses();
    std::vector<ZMenuItem> items;
    for (const ClassListMenu::Item& entry :
         ClassListMenu::Build(false, m_recordId, selected.size(),
                              selected.empty() ? std::string() : selected.front())) {
        items.push_back(
            EventMenuPictures::Item(entry.command, entry.text, entry.image, entry.enabled));
    }
    ZPoint at{screenPoint.x(), screenPoint.y()};
    GetContextMenuPoint(at);
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, at)) {
        OnCommand(command);
    }
}

void CClassListCtrl::keyPressEvent(QKeyEvent* event) {
    if (const uint32_t command = ResultListKeyCommand(*event)) {
        OnCommand(command);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CClassListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    OnCommand(kModifyClass);
}

void CClassListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    ShowContextMenu(keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}
