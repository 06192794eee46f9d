#include "console/controls/RMResultInfoItem.h"

#include "console/controls/ResultInfoText.h"
#include "console/controls/RunState.h"
#include "console/ui/UTF8DC.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/ConversionHelper.h"
#include "core/model/Run.h"
#include "platform/ui/ZDC.h"

#include <algorithm>

namespace {

// The flag picture at the right edge starts this far left of it.
constexpr int kRightFlagInset = 50;

std::string EventName(CBaseEvent* event) {
    return event != nullptr ? event->GetEventName() : std::string();
}

}  // namespace

CRMResultInfoItem::CRMResultInfoItem(const std::array<CZelPng, 5>& flagImages, bool compact)
    : m_images(flagImages),
      m_compact(compact),
      m_font(ZFontSpec::Pixels("MS Shell Dlg 2", 24, 700)) {}

void CRMResultInfoItem::SetView(CRun* run, CVxView* view) {
    m_run = run;
    m_view = view;
    m_merge = nullptr;
}

void CRMResultInfoItem::SetMerge(CBaseMerge* merge) {
    m_merge = merge;
    m_run = nullptr;
    m_view = nullptr;
}

void CRMResultInfoItem::DrawClock(ZDC& dc, int top, int right) {
    CUTF8DC utf8(dc);
    const std::string clock = ResultInfoText::Clock(GetCurrentTimeUs());
    // The clock stands 100 pixels from the right edge, room enough for it in the board's font
    // as designed; where that face is missing, the bold 24-pixel face put in its place is
    // broader and the seconds would run off the board, so a clock wider than its room moves
    // left to end a few pixels short of the edge.
    constexpr int kRoom = 100;
    constexpr int kEdge = 5;
    const int width = utf8.GetTextExtentUtf8(clock).cx;
    utf8.TextOutUtf8(right - std::max(kRoom, width + kEdge), top + 5, clock);
}

void CRMResultInfoItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool /*selected*/,
                             int /*reserved*/, bool /*isLast*/) {
    CUTF8DC utf8(dc);
    dc.FillSolidRect({left, top, right, bottom}, RGB(0, 0, 0));
    dc.SetBkColor(RGB(0, 0, 0));
    dc.SetTextColor(kAmber);

    if (m_merge != nullptr) {
        if (m_compact) {
            dc.SelectFont(m_font);
            DrawClock(dc, top, right);
            utf8.TextOutUtf8(
                left + 10, top + 5,
                ResultInfoText::Title(EventName(m_merge->GetEvent()), m_merge->GetName()));
        }
        return;
    }
    if (m_view == nullptr || m_run == nullptr) {
        if (m_compact) {
            dc.SelectFont(m_font);
            utf8.TextOutUtf8(left + 10, top + 5, CLanguages::CurrentText("lgHeader_No_Active_Run"));
            DrawClock(dc, top, right);
        }
        return;
    }
    const CVxViewRow* row = m_view->GetVisibleRow(0);
    if (row == nullptr) {
        return;
    }
    const bool running = IsRunning(*m_run);
    if (m_compact) {
        const ResultInfoText::Values values = ResultInfoText::Values::Read(*m_view, *row);
        dc.SelectFont(m_font);
        DrawClock(dc, top, right);
        utf8.TextOutUtf8(left + 10, top + 5,
                         ResultInfoText::Title(EventName(m_run->GetEvent()), m_run->GetRunName()));
        dc.FillSolidRect({left, top + 35, right, top + 43},
                         ResultInfoText::FlagBarColor(values, running));
        return;
    }
    DrawFull(dc, left, top, right, running, *m_view, *row);
}

void CRMResultInfoItem::DrawFull(ZDC& dc, int left, int top, int right, bool running,
                                 const CVxView& view, const CVxViewRow& row) {
    CUTF8DC utf8(dc);
    const ResultInfoText::Values values = ResultInfoText::Values::Read(view, row);

    const std::string elapsed = ResultInfoText::Elapsed(values);
    if (!elapsed.empty()) {
        utf8.TextOutUtf8(left + 60, top + 45, elapsed);
    }
    const std::string temperature =
        ResultInfoText::Temperature(values, *CConversionHelper::Instance());
    // Where the best lap and the not-qualified line must end: left of the temperature, else
    // left of the flag picture at the right edge.
    int rightTextsEnd = right - kRightFlagInset;
    if (!temperature.empty()) {
        const int width = utf8.GetTextExtentUtf8(temperature).cx;
        rightTextsEnd = right - width - kRightFlagInset;
        utf8.TextOutUtf8(rightTextsEnd, top + 45, temperature);
    }
    const std::string toGo = ResultInfoText::ToGo(values);
    if (!toGo.empty()) {
        utf8.TextOutUtf8(left + 280, top + 45, toGo);
    }
    const std::string bestLap = ResultInfoText::BestLap(values);
    // In a box too narrow for them at their place, the best lap and its holder move left rather
    // than run into the temperature or under the flag picture.
    const int widest = std::max(utf8.GetTextExtentUtf8(bestLap).cx,
                                utf8.GetTextExtentUtf8(values.notQualified).cx);
    const int rightColumn = std::max(left + 10, std::min(left + 600, rightTextsEnd - 10 - widest));
    if (!bestLap.empty()) {
        utf8.TextOutUtf8(rightColumn, top + 35, bestLap);
    }
    utf8.TextOutUtf8(rightColumn, top + 58, values.notQualified);

    const int image = ResultInfoText::FlagImage(values, running);
    if (image >= 0 && !m_images[image].IsEmpty()) {
        m_images[image].Draw(dc, left + 10, top + 35);
        m_images[image].Draw(dc, right - kRightFlagInset, top + 35);
    }

    const std::string announcement = ResultInfoText::LatestAnnouncement(m_run->GetAnnouncements());
    if (!announcement.empty()) {
        dc.SetTextColor(RGB(255, 255, 255));
        ZRect band{left, top, right, top + 24};
        utf8.DrawTextUtf8(announcement, band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SetTextColor(kAmber);
    }
    dc.FillSolidRect({left, top + 22, right, top + 30}, RGB(0x80, 0x80, 0x80));
}
