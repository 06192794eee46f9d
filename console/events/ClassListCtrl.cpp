/*
 * Lists the classes of one record by opening a view for its id and drawing name and count together
 * in the first column. SetData() comes first, then SetEventID() for each record shown;
 * DetachView() puts the owner back to kNoRecord, which turns off the inherited new, modify and
 * delete.
 */
#include "console/events/ClassListCtrl.h"

#include "console/events/ClassListModel.h"
#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"

#include <cstdlib>

CClassListCtrl::CClassListCtrl(QWidget* parent) : CClassListBase(parent, false) {}

void CClassListCtrl::SetData(CRMComm* comm, const ZImageList* classImages) {
    SetClassImages(classImages);
    SetClassSource(comm);
}

// GetClassOwner() does not report the new record until the view has been opened and sorted.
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

// Other columns keep what the base class filled in. A row without a count cell shows 0, because
// atoi of an empty text is 0.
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
    const std::string name = GetClassAt(item.item);
    const CVxViewCell* count = view->GetCellByColumnName(row, kCountColumn);
    item.text = ClassListModel::ItemText(
        name, static_cast<int32_t>(std::atoi(count != nullptr ? count->GetText().c_str() : "")));
    item.image = m_comm->LookupNameIndex(name);
    return true;
}
