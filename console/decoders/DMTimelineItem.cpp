/*
 * Paints one row of the timeline list for a timeline without a decoder: background, picture, bold
 * title, wrapped invitation and separator. The timeline is looked up in the model at each drawing,
 * so a changed title shows at the next repaint.
 */
#include "console/decoders/DMTimelineItem.h"

#include "console/decoders/TimelineItemsModel.h"
#include "console/decoders/TimelineLineLook.h"
#include "console/decoders/VekImages.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

CDMTimelineItem::CDMTimelineItem(const TimelineItemsModel& model, uint32_t timelineId,
                                 int64_t sortKey)
    : m_model(model), m_timelineId(timelineId), m_sortKey(sortKey) {}

int CDMTimelineItem::GetHeight() {
    return TimelineItemsModel::kItemHeight;
}

void CDMTimelineItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected,
                           int /*reserved*/, bool isLast) {
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // A timeline line uses its own id both as key and as timeline id, hence the same value twice.
    // Null means the model has no such line, and then no text is drawn.
    const TimelineItemsModel::Item* item =
        m_model.Find(TimelineItemsModel::Kind::kTimeline, m_timelineId, m_timelineId);
    CVekImages::Instance().DrawImage(dc, left + 4, top + 2, TimelineItemsModel::kTimelineImage, 0,
                                     1.0);
    if (item != nullptr) {
        dc.SelectFont(TimelineLineLook::BoldFont());
        dc.TextOut(left + 57, top + 5, m_model.TimelineTitle(*item));
        dc.SelectFont(TimelineLineLook::NormalFont());
        ZRect invitation{left + 57, top + 18, right, bottom};
        dc.DrawText(TimelineItemsModel::TimelineInvitation(), invitation,
                    DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
    // The separator takes the lowest pixel row of the item, painted over the background.
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, RGB(192, 192, 192));
    }
}
