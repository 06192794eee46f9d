/*
 * Fills a list from the results view of one run and narrows it to four columns and the finished
 * competitors. OpenRun opens the view and sets columns, sort order and filter; when the view
 * reports its columns, the same choice of columns and the filter are applied again. FillItem picks
 * a row's picture from the strip loaded in the constructor. A row change can lead to a selection
 * made by the list itself, which the listener hears.
 */
#include "console/timing/FinishListCtrl.h"

#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/foundation/Parameters.h"

#include <array>
#include <string>

namespace {

constexpr int kImages = 14527;
constexpr const char* kCorrectionKey = "lgHeader_Finish_Correction";
constexpr const char* kFinishedKey = "lgHeader_IsFinished";
constexpr const char* kTotalTimeKey = "lgHeader_TotalTm";
constexpr std::array<const char*, 4> kShown = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                               kTotalTimeKey};

}  // namespace

CFinishListCtrl::CFinishListCtrl(QWidget* parent)
    : CRMListCtrl(parent), m_images(CZelPng::LoadStrip(kImages, 16, 16)) {
    SetImageList(&m_images);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CFinishListCtrl::OpenRun(uint32_t runId) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    OpenView("lgView_Results", true, parameters, 0);
    for (const char* key : kShown) {
        ShowColumn(key);
    }
    SetSortColumn(kTotalTimeKey, true);
    SetFilter(kFinishedKey, "1", 1, true);
}

bool CFinishListCtrl::FillItem(ZListItem& item) const {
    CRMListCtrl::FillItem(item);
    if (item.subItem != 0) {
        return true;
    }
    // A row without a correction, or one the view does not have, must not keep a picture index set
    // by the base class.
    item.image = -1;
    const CVxView* view = GetView();
    const CVxViewRow* row = view != nullptr && item.item >= 0
                                ? view->GetVisibleRow(static_cast<size_t>(item.item))
                                : nullptr;
    if (row != nullptr) {
        if (const CVxViewCell* correction = view->GetCellByColumnName(row, kCorrectionKey);
            correction != nullptr && correction->GetInt64() != 0) {
            item.image = kCorrectedImage;
        }
    }
    return true;
}

void CFinishListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    if (view != GetView()) {
        return;
    }
    // Only the four columns, whatever the view shows by default.
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        const std::string& key = view->GetColumn(i)->GetKey();
        bool shown = false;
        for (const char* wanted : kShown) {
            shown = shown || key == wanted;
        }
        if (shown) {
            ShowViewColumn(key);
        } else {
            HideColumn(key);
        }
    }
    SetFilter(kFinishedKey, "1", 1, true);
}

void CFinishListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    // Needs exactly one row, so a later finisher does not take the selection, and a choice the
    // operator has made stays. The listener is called after the row is selected, so it can already
    // read the selection.
    if (view == GetView() && GetItemCount() == 1 && GetSelectedRows().empty()) {
        SetRowSelected(0, true);
        if (m_selected) {
            m_selected();
        }
    }
}
