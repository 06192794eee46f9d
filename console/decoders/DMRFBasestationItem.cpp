/*
 * Paints one base station line from the record found by id at that moment, so no decoder pointer
 * is kept between paints. Draw fills the background first, then adds picture, names, address and
 * readings as the width and connection allow, and ends with the separator. What the texts say and
 * which pictures are used comes from BasestationItemsModel.
 */
#include "console/decoders/DMRFBasestationItem.h"

#include "console/decoders/BasestationItemsModel.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

CDMRFBasestationItem::CDMRFBasestationItem(CDMComm& comm, const BasestationItemsModel& rules,
                                           CVekImages& images, uint32_t decoderId)
    : m_comm(comm), m_rules(rules), m_images(images), m_decoderId(decoderId) {}

int64_t CDMRFBasestationItem::GetSortKey() {
    // The order depends on the key alone, so a changed name or state does not move the line.
    return BasestationItemsModel::SortKey(GetKey());
}

int CDMRFBasestationItem::GetHeight() {
    return BasestationItemsModel::kLineHeight;
}

void CDMRFBasestationItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected,
                                int, bool isLast) {
    m_selected = selected;
    const CDMDecoder* decoder = m_comm.FindDecoder(m_decoderId);
    const bool connected = decoder != nullptr && decoder->GetConnectionState() != 0;
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    // Grey marks a station that is not connected, but a selected line keeps the highlight text
    // colour so that it stays readable.
    if (!selected && !connected) {
        text = kGrey;
    }
    dc.SetTextColor(text);
    dc.SetBkMode(TRANSPARENT);
    if (decoder != nullptr) {
        m_images.DrawImage(dc, left + 5, top, BasestationItemsModel::Image(*decoder),
                           BasestationItemsModel::Overlay(*decoder), 1.0);
        DrawText(dc, left + 70, top + 5, LanguageText("razavLabel_Quarnet"));
        dc.TextOut(left + 70, top + 20, decoder->GetName());
        // Narrow lines leave out the address column: 150 pixels show the names only, 151 add the
        // address and where it is reached.
        if (right - left >= 151) {
            dc.SetTextColor(selected ? text : kGrey);
            dc.TextOut(left + 180, top + 20, decoder->GetMacText());
            dc.TextOut(left + 180, top + 5, m_rules.ReachedText(*decoder));
        }
        const std::optional<int> gps = BasestationItemsModel::GpsImage(*decoder);
        if (gps) {
            m_images.DrawImage(dc, left + 5, top + 31, *gps, 0, 1.0);
        }
        const BasestationItemsModel::Readings* readings = m_rules.GetReadings(m_decoderId);
        if (connected && readings != nullptr && right - left > 300) {
            dc.SetTextColor(selected ? kWhite : kGrey);
            dc.TextOut(left + 300, top + 5, BasestationItemsModel::TemperatureText(*readings));
            dc.TextOut(left + 300, top + 20, BasestationItemsModel::VoltageText(*readings));
            // The satellites line goes with the GPS picture: without one, neither is drawn.
            if (gps) {
                dc.TextOut(left + 300, top + 35, BasestationItemsModel::SatellitesText(*readings));
            }
        }
        dc.SetTextColor(text);
    }
    // The separator takes the bottom pixel row of the line's own rectangle; the last line has
    // none.
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, kSeparator);
    }
}
