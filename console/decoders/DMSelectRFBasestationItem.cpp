#include "console/decoders/DMSelectRFBasestationItem.h"

#include "console/decoders/BasestationItemsModel.h"
#include "console/decoders/DMRFBasestationItem.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <algorithm>

int CDMSelectRFBasestationItem::GetKey() {
    return BasestationItemsModel::kInvitationKey;
}

int64_t CDMSelectRFBasestationItem::GetSortKey() {
    return BasestationItemsModel::SortKey(BasestationItemsModel::kInvitationKey);
}

int CDMSelectRFBasestationItem::GetHeight() {
    return BasestationItemsModel::kLineHeight;
}

void CDMSelectRFBasestationItem::Draw(ZDC& dc, int left, int top, int right, int bottom,
                                      bool selected, int, bool isLast) {
    m_selected = selected;
    dc.FillSolidRect({left, top, right, bottom}, GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    m_images.DrawImage(dc, 5, top + 2, BasestationItemsModel::InvitationImage(), 0, 1.0);
    // Drawn as not selected whatever the box says: the invitation is no base station.
    m_selected = false;
    DrawText(dc, left + 70, top + 5, LanguageText("razavLabel_Quarnet"));
    // The invitation is long for the narrow places the list is shown in: it wraps within the line.
    ZRect note{left + 70, top + 20, std::max(left + 70, right - 5), bottom - 2};
    dc.DrawText(LanguageText("lgLabel_No_RFBaseStation_Selected_Extra"), note,
                DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, CDMRFBasestationItem::kSeparator);
    }
}
