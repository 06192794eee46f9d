#include "console/decoders/DMSelectRFBasestationItem.h"

#include "console/decoders/BasestationItemsModel.h"
#include "console/decoders/DMRFBasestationItem.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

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
    dc.TextOut(left + 70, top + 20, LanguageText("lgLabel_No_RFBaseStation_Selected_Extra"));
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, CDMRFBasestationItem::kSeparator);
    }
}
