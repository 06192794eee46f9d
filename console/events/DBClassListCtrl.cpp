#include "console/events/DBClassListCtrl.h"

#include "console/app/DialogLib.h"
#include "console/controls/ResultListKeys.h"
#include "console/events/ClassListMenu.h"
#include "console/events/EventMenuPictures.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelDragSource.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

CDBClassListCtrl::CDBClassListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    SetDropEnabled(true);
}

void CDBClassListCtrl::SetData(
    CRMComm* comm, CRMListCtrl* competitorList,
    std::function<void(const std::vector<std::string>&)> filterByClasses) {
    m_comm = comm;
    m_competitors = competitorList;
    m_filterByClasses = std::move(filterByClasses);
    SetDataSource(nullptr, comm);
    m_emptyListText = CLanguages::CurrentText("lgHeader_No_Classes_Available");
    ShowColumn(std::string("lgHeader_Class"));
    ShowColumn(std::string("lgHeader_Count"));
    if (selectionModel() != nullptr) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionChanged(); });
    }
}

void CDBClassListCtrl::SetImages(const ZImageList* classImages) {
    m_images = classImages;
    SetImageList(classImages);
}

void CDBClassListCtrl::OpenClasses() {
    CParameters parameters;
    parameters.SetUInt("UniqueID", kDatabase);
    m_reselect = GetSelectedClasses();
    m_reopening = true;
    OpenView("lgView_CompetitorClass", false, parameters, 0);
    // A view opened again comes without the list's columns.
    ShowColumn(std::string("lgHeader_Class"));
    ShowColumn(std::string("lgHeader_Count"));
    SetSortColumn("lgHeader_Class", true);
    // The view's model may be new: follow its selection.
    if (selectionModel() != nullptr) {
        disconnect(selectionModel(), nullptr, this, nullptr);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionChanged(); });
    }
    m_reopening = false;
    Reselect();
}

void CDBClassListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    if (!m_reopening && view != nullptr && view == GetView()) {
        Reselect();
    }
}

void CDBClassListCtrl::Reselect() {
    if (m_reselect.empty() || GetItemCount() == 0) {
        return;
    }
    const std::vector<std::string> classes = std::move(m_reselect);
    m_reselect.clear();
    // Selected as the operator selects them: the window filters by them again.
    for (int row = 0; row < GetItemCount(); ++row) {
        if (std::find(classes.begin(), classes.end(), GetClassAt(row)) != classes.end()) {
            SetRowSelected(row, true);
        }
    }
}

std::string CDBClassListCtrl::GetClassAt(int row) const {
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    const CVxViewCell* cell =
        viewRow != nullptr ? view->GetCellByColumnName(viewRow, "lgHeader_Class") : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

std::vector<std::string> CDBClassListCtrl::GetSelectedClasses() const {
    std::vector<std::string> classes;
    for (const int row : GetSelectedRows()) {
        classes.push_back(GetClassAt(row));
    }
    return classes;
}

void CDBClassListCtrl::SelectionChanged() {
    if (m_reopening) {
        return;
    }
    // A run of changes is applied once, when it has rested.
    m_model.SelectionChanged(CClock::Current().GetCounterTimeUs());
    SetTimer(kSelectionTimer, kSelectionDelayMs);
    if (m_selectionChanged) {
        m_selectionChanged();
    }
}

bool CDBClassListCtrl::FillItem(ZListItem& item) const {
    const bool filled = CRMListCtrl::FillItem(item);
    if (item.subItem == 0 && m_comm != nullptr) {
        item.image = m_comm->LookupNameIndex(GetClassAt(item.item));
    }
    return filled;
}

bool CDBClassListCtrl::OnCommand(uint32_t command) {
    CDialogLib* lib = CDialogLib::Get();
    const std::vector<std::string> selected = GetSelectedClasses();
    switch (ClassListMenu::ForKey(command)) {
        case ClassListMenu::kNewClass:
            if (lib != nullptr) {
                lib->ShowClassDialog(std::string(), true, kDatabase, m_images);
            }
            return true;
        case ClassListMenu::kModifyClass:
            if (lib != nullptr && !selected.empty()) {
                lib->ShowClassDialog(selected.front(), false, kDatabase, m_images);
            }
            return true;
        case ClassListMenu::kSelectAll:
            SelectAll(true);
            return true;
        case ClassListMenu::kDeleteClasses: {
            if (selected.empty() || m_comm == nullptr) {
                return true;
            }
            // A class is its competitors: the question says how many go.
            const size_t count = ClassListModel::CompetitorsOf(*m_comm, kDatabase, selected).size();
            if (ZServices::MessageBox().Show(
                    this, ClassListModel::DeleteQuestion(count),
                    CLanguages::CurrentText("lgTitle_Confirm_Class_Delete"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return true;
            }
            SelectAll(false);
            ClassListModel::DeleteClasses(*m_comm, kDatabase, selected);
            return true;
        }
        default:
            return false;
    }
}

void CDBClassListCtrl::ShowContextMenu(const QPoint& screenPoint) {
    // A menu asked for counts as a change of the selection: a search gives way to the classes.
    SelectionChanged();
    const std::vector<std::string> selected = GetSelectedClasses();
    std::vector<ZMenuItem> items;
    for (const ClassListMenu::Item& entry :
         ClassListMenu::Build(true, kDatabase, selected.size(),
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

void CDBClassListCtrl::keyPressEvent(QKeyEvent* event) {
    if (const uint32_t command = ResultListKeyCommand(*event)) {
        OnCommand(command);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CDBClassListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    OnCommand(ClassListMenu::kModifyClass);
}

void CDBClassListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    ShowContextMenu(keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}

void CDBClassListCtrl::OnTimer(uint32_t id) {
    if (id == kSelectionTimer) {
        if (m_model.TakeSelection(CClock::Current().GetCounterTimeUs(), GetSelectedClasses()) &&
            m_filterByClasses) {
            m_filterByClasses(m_model.GetApplied());
        }
        if (!m_model.IsWaiting()) {
            KillTimer(kSelectionTimer);
        }
    }
    CRMListCtrl::OnTimer(id);
}

bool CDBClassListCtrl::OnDragOver(QWidget* source, int x, int y) {
    if (source == nullptr || source != m_competitors) {
        // Only the window's own competitors take a class here.
        ZelDragSource::SetCursor(Qt::ForbiddenCursor);
        return false;
    }
    return CRMListCtrl::OnDragOver(source, x, y);
}

void CDBClassListCtrl::OnDragEnd(QWidget* source) {
    const int target = GetDropHighlight();
    if (source != nullptr && source == m_competitors && target >= 0 && m_comm != nullptr) {
        std::vector<uint32_t> ids;
        for (const int row : m_competitors->GetSelectedRows()) {
            const int id = m_competitors->GetRowID(row);
            if (id >= 0) {
                ids.push_back(static_cast<uint32_t>(id));
            }
        }
        ClassListModel::GiveClass(*m_comm, ids, GetClassAt(target));
        m_competitors->SelectAll(false);
    }
    CRMListCtrl::OnDragEnd(source);
}
