/*
 * Paints one decoder line of a timeline list. Each paint finds the item in the model by decoder
 * and timeline id, chooses colours from its selection, connection and passed state, then lays the
 * content out by width: a single column when narrow, more columns and details as the line gets
 * wider. Status, noise graph and problems are drawn for connected decoders only. The problems text
 * and the noise picture are kept between paints through Problems and m_noise, as painting is
 * frequent.
 */
#include "console/decoders/DMDecoderTimelineItem.h"

#include "console/decoders/DecoderHealth.h"
#include "console/decoders/TimelineItemsModel.h"
#include "console/decoders/TimelineLineLook.h"
#include "console/decoders/VekImages.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <algorithm>

namespace {

constexpr int kTextLeft = 57;
constexpr int kSecondColumn = 180;
constexpr int kWide = 300;
constexpr int kVeryWide = 450;

}  // namespace

CDMDecoderTimelineItem::CDMDecoderTimelineItem(const TimelineItemsModel& model, uint32_t decoderId,
                                               uint32_t timelineId, int64_t sortKey)
    : m_model(model), m_decoderId(decoderId), m_timelineId(timelineId), m_sortKey(sortKey) {}

int CDMDecoderTimelineItem::GetHeight() {
    return TimelineItemsModel::kItemHeight;
}

// Rebuilds the text only when the packed state differs from the last one. Whatever else
// ProblemsLine comes to depend on must join that state, or an old text stays on screen. The
// reference points to m_problems, which the next call may rewrite.
const std::string& CDMDecoderTimelineItem::Problems(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    // Error flags take the bits from 32 up and the four states one byte each below: flags 1, clock
    // 2, NTP 3, GPS 4 and sync method 5 give 0x102030405. A decoder without a status gets
    // 0xFFFFFFFFFFFFFFFE.
    const uint64_t state = status == nullptr ? ~uint64_t{0} - 1
                                             : (uint64_t{status->GetErrorFlags()} << 32) |
                                                   (uint64_t{status->GetClockState()} << 24) |
                                                   (uint64_t{status->GetNtpState()} << 16) |
                                                   (uint64_t{status->GetGpsState()} << 8) |
                                                   decoder.GetSyncMethod();
    if (state != m_problemsState) {
        m_problems = TimelineItemsModel::ProblemsLine(decoder);
        m_problemsState = state;
    }
    return m_problems;
}

void CDMDecoderTimelineItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected,
                                  int /*reserved*/, bool isLast) {
    const TimelineItemsModel::Item* item =
        m_model.Find(TimelineItemsModel::Kind::kDecoder, m_decoderId, m_timelineId);
    // Item or decoder may be gone by now; the line is then only background and separator.
    const CDMDecoder* decoder = item != nullptr ? m_model.DecoderOf(*item) : nullptr;
    COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const bool connected = decoder != nullptr && TimelineItemsModel::IsConnected(*decoder);
    // A selected line keeps the system highlight colours, so grey text and the passed background
    // apply to unselected lines only.
    if (!selected && decoder != nullptr) {
        if (!connected) {
            text = kGreyText;
        }
        if (item->passed != 0) {
            text = kGreyText;
            background = kPassedBackground;
        }
    }
    dc.FillSolidRect({left, top, right, bottom}, background);
    dc.SetBkMode(TRANSPARENT);
    if (decoder != nullptr) {
        const int width = right - left;
        const bool onTimeline = m_model.TimelineOf(*item) != nullptr;
        CVekImages& images = CVekImages::Instance();
        images.DrawImage(dc, left + 5, top,
                         CVekImages::GetImageIndex(decoder->GetDeviceType(), connected),
                         m_model.OverlayState(*item, *decoder), 1.0);
        // Red marks an item whose timeline the model does not find.
        const COLORREF nameColor = !onTimeline && !selected ? kRed : text;
        dc.SetTextColor(nameColor);
        dc.SelectFont(TimelineLineLook::BoldFont());
        dc.TextOut(left + kTextLeft, top + 5, m_model.ShortNameText(*item));
        dc.SelectFont(TimelineLineLook::NormalFont());
        // Text rows are 15 pixels apart, at 5, 20, 35 and 50 from the top. The narrow layout
        // leaves out the middle ones, where its noise graph goes.
        if (width > kWide) {
            dc.TextOut(left + kTextLeft, top + 20, m_model.TimelineNameText(*item));
            dc.TextOut(left + kTextLeft, top + 35, decoder->GetName());
            dc.SetTextColor(selected ? text : kGreyText);
            dc.TextOut(left + kSecondColumn, top + 20, decoder->GetMacText());
            dc.TextOut(left + kSecondColumn, top + 5, m_model.ReachedAtText(*decoder));
        }
        // The second column may have left grey set.
        dc.SetTextColor(text);
        if (connected) {
            if (const std::optional<int> gps = DecoderHealth::GpsImage(*decoder)) {
                images.DrawImage(dc, left + 5, top + 2, *gps, 0, 1.0);
            }
            if (decoder->GetDeviceType() == TimelineItemsModel::kBatteryType && width > kVeryWide) {
                dc.TextOut(left + kSecondColumn, top + 35,
                           TimelineItemsModel::BatteryText(*decoder));
            }
            const std::vector<uint8_t> levels = m_model.NoiseLevelsOf(*item);
            ZRect graph;
            if (width > kWide) {
                // The graph column keeps 170 pixels from the right edge but starts no further left
                // than 280. With left at 0, a right edge of 400 gives 280 and one of 600 gives
                // 430; the two rules meet at 450.
                const int column = std::max(right - 170, left + 280);
                // The status text starts 35 pixels down, so a line of 40 pixels or less has no
                // room for it.
                if (bottom - top > 40) {
                    ZRect status{column, top + 35, right - 5, bottom};
                    dc.DrawText(TimelineItemsModel::StatusText(*decoder), status,
                                DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
                }
                graph = {column, top + 5, right - 5, top + 35};
            } else {
                ZRect status{left + kTextLeft, bottom - 30, right - 5, bottom};
                dc.DrawText(TimelineItemsModel::StatusText(*decoder), status,
                            DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
                graph = {left + kTextLeft, top + 20, right - 5, bottom - 30};
            }
            const ZBitmap& picture = m_noise.Get(levels, graph.Width(), graph.Height());
            // An empty picture means there is nothing to show for these levels at this size.
            if (!picture.IsEmpty()) {
                dc.DrawBitmap(picture, graph, {0, 0, picture.width, picture.height});
            }
            int problemsRight = right - 5;
            if (item->trigger && width > kVeryWide) {
                dc.SetTextColor(selected ? RGB(255, 255, 255) : kGreyText);
                ZRect line{left, top + 50, right - 5, bottom};
                dc.DrawText(TimelineItemsModel::LoopTriggerText(*item->trigger), line,
                            DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
                problemsRight = right - 180;
            }
            const std::string& problems = Problems(*decoder);
            if (!problems.empty()) {
                dc.SetTextColor(selected ? text : kRed);
                ZRect line{left + kTextLeft, top + 50, problemsRight, bottom};
                dc.DrawText(problems, line,
                            DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            }
            dc.SetTextColor(text);
        }
    }
    // The separator takes the bottom pixel row and is drawn last, over any content reaching that
    // far.
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, kSeparator);
    }
}
