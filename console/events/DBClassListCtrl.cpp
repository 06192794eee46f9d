#include "console/events/DBClassListCtrl.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"

#include <QItemSelectionModel>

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

void CDBClassListCtrl::OpenClasses() {
    CParameters parameters;
    parameters.SetUInt("UniqueID", kDatabase);
    OpenView("lgView_CompetitorClass", false, parameters, 0);
    SetSortColumn("lgHeader_Class", true);
    // The view's model may be new: follow its selection.
    if (selectionModel() != nullptr) {
        disconnect(selectionModel(), nullptr, this, nullptr);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionChanged(); });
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
    // A run of changes is applied once, when it has rested.
    m_model.SelectionChanged(CClock::Current().GetCounterTimeUs());
    SetTimer(kSelectionTimer, kSelectionDelayMs);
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
