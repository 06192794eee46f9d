/*
 * Draws one decoder as a list row and supplies its picture, mark and sort key. The item keeps the
 * decoder's id and a lookup, not a pointer, and looks the decoder up again in each call, so a
 * decoder that has gone is met as null and handled there.
 */
#include "console/decoders/DMDecoderItem.h"

#include "console/decoders/DecoderFilter.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <utility>

namespace {

// A decoder reached through a port shows whether it is connected; one without a port whether
// the network sees it.
bool Active(const CDMDecoder& decoder) {
    const bool connected = decoder.GetConnectionState() != 0;
    // Port -1 means no port. With connection state 0 and online 1, such a decoder counts as
    // active, while one on port 3 does not.
    return decoder.GetPort() != -1 ? connected : connected || decoder.GetOnline() != 0;
}

}  // namespace

CDMDecoderItem::CDMDecoderItem(Lookup lookup, uint32_t decoderId, const DecoderListBoxModel& rules,
                               CVekImages& images)
    : m_lookup(std::move(lookup)), m_decoderId(decoderId), m_rules(rules), m_images(images) {}

int CDMDecoderItem::GetImage() const {
    const CDMDecoder* decoder = m_lookup(m_decoderId);
    return decoder == nullptr
               ? -1
               : CVekImages::GetImageIndex(decoder->GetDeviceType(), Active(*decoder));
}

int CDMDecoderItem::GetMark() const {
    const CDMDecoder* decoder = m_lookup(m_decoderId);
    // The mark appears in just one list kind, the one for decoders present without a port, and
    // there it points out those that are connected.
    return decoder != nullptr && m_rules.GetListKind() == DecoderFilter::kPresentWithoutPort &&
                   decoder->GetConnectionState() != 0
               ? kPictureMark
               : 0;
}

int64_t CDMDecoderItem::GetSortKey() {
    const CDMDecoder* decoder = m_lookup(m_decoderId);
    return decoder == nullptr ? DecoderListBoxModel::kMissingSortKey : m_rules.SortKey(*decoder);
}

// Background and separator are drawn even when the lookup finds nothing, so a missing decoder
// leaves an empty row.
void CDMDecoderItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int,
                          bool isLast) {
    m_selected = selected;
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF textColor = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    dc.SetTextColor(textColor);
    dc.SetBkMode(TRANSPARENT);
    if (const CDMDecoder* decoder = m_lookup(m_decoderId)) {
        // In the port list, a decoder with a side box number is indented. The address column hangs
        // on the right edge and does not move with it.
        const int x = m_rules.GetListKind() == DecoderFilter::kOnPort &&
                              decoder->GetSideBoxNumber() != CDMDecoder::kNone
                          ? left + kControllerIndent
                          : left;
        m_images.DrawImage(dc, x + 5, top + 5, GetImage(), GetMark(), 1.0);
        DrawText(dc, x + 65, top + 5, decoder->GetName());
        dc.TextOut(x + 65, top + 20,
                   decoder->GetTimelineName().empty() ? LanguageText("lgLabel_TimelineStartFinish")
                                                      : decoder->GetTimelineName());
        // Grey is for unselected rows; a selected one keeps the highlight text colour, which stays
        // readable on its background.
        if (!selected) {
            dc.SetTextColor(kRightColumnGrey);
        }
        dc.TextOut(right - 120, top + 5, decoder->GetIpAddressText());
        dc.TextOut(right - 120, top + 20, decoder->GetSubnetMaskText());
        dc.TextOut(right - 120, top + 35, decoder->GetMacText());
        dc.SetTextColor(textColor);
    }
    // The last row has no row below it to be separated from.
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, kSeparator);
    }
}
