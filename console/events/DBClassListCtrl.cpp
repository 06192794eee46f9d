/*
 * Turns the selected classes into a filter for the competitor list and takes competitors dropped
 * on a class. A selection change stamps the model and starts a timer; OnTimer later asks the model
 * whether the selection has rested and passes the applied classes to the window's callback.
 * Opening the view again suspends this path through m_reopening, and the remembered classes are
 * selected once rows exist. SetData has to run first, because it supplies the comm object, the
 * drag source and the callback.
 */
#include "console/events/DBClassListCtrl.h"

#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Parameters.h"

#include <QItemSelectionModel>
#include <algorithm>

CDBClassListCtrl::CDBClassListCtrl(QWidget* parent) : CClassListBase(parent, true) {
    SetDropEnabled(true);
}

void CDBClassListCtrl::SetData(
    CRMComm* comm, CRMListCtrl* competitorList,
    std::function<void(const std::vector<std::string>&)> filterByClasses) {
    m_competitors = competitorList;
    m_filterByClasses = std::move(filterByClasses);
    SetClassSource(comm);
    if (selectionModel() != nullptr) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionChanged(); });
    }
}

void CDBClassListCtrl::SetImages(const ZImageList* classImages) {
    SetClassImages(classImages);
}

void CDBClassListCtrl::OpenClasses() {
    CParameters parameters;
    parameters.SetUInt("UniqueID", kDatabase);
    // Remembered before OpenView, which may empty the list and with it the selection. The flag on
    // the next line keeps that emptying from reaching the filter as a deselection.
    m_reselect = GetSelectedClasses();
    m_reopening = true;
    OpenView("lgView_CompetitorClass", false, parameters, 0);
    // A view opened again comes without the list's columns.
    ShowClassColumns();
    SetSortColumn(kClassColumn, true);
    // The view's model may be new: follow its selection.
    if (selectionModel() != nullptr) {
        disconnect(selectionModel(), nullptr, this, nullptr);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { SelectionChanged(); });
    }
    // Cleared before Reselect, since SelectionChanged returns early while it is set and the
    // restored classes would not be filtered by. If the rows are not there yet, Reselect does
    // nothing now and OnViewRowsChanged tries again.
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
    // Taken out of the member before any row is selected, so that the restoring happens once:
    // later row changes find the member empty and leave the operator's selection alone. A
    // remembered class that no longer exists matches no row and is dropped.
    const std::vector<std::string> classes = std::move(m_reselect);
    m_reselect.clear();
    // Selected as the operator selects them: the window filters by them again.
    for (int row = 0; row < GetItemCount(); ++row) {
        if (std::find(classes.begin(), classes.end(), GetClassAt(row)) != classes.end()) {
            SetRowSelected(row, true);
        }
    }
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

void CDBClassListCtrl::OnTimer(uint32_t id) {
    if (id == kSelectionTimer) {
        // The model compares the current time with the last stamped change and reports true when
        // the selection is to be applied. The timer keeps running while the model still waits, so
        // a tick that comes too early is followed by another.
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

bool CDBClassListCtrl::TakesDrag(QWidget* source) const {
    // Only the window's own competitors take a class here.
    return source != nullptr && source == m_competitors;
}

void CDBClassListCtrl::OnDragEnd(QWidget* source) {
    // A drop beside the rows gives a negative target and changes no competitor; the base class
    // still gets to finish the drag.
    const int target = GetDropRow();
    if (source != nullptr && source == m_competitors && target >= 0 && m_comm != nullptr) {
        std::vector<uint32_t> ids;
        for (const int row : m_competitors->GetSelectedRows()) {
            const int id = m_competitors->GetRowID(row);
            if (id >= 0) {
                ids.push_back(static_cast<uint32_t>(id));
            }
        }
        // The IDs are collected first and passed in one call, and the competitors are deselected
        // only afterwards, as their selection is what was dragged.
        ClassListModel::GiveClass(*m_comm, ids, GetClassAt(target));
        m_competitors->SelectAll(false);
    }
    CRMListCtrl::OnDragEnd(source);
}
